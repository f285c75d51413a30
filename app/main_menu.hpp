// The main menu: the title, the list of functions, the prompt and the dispatch of the answer.
#pragma once

#include <cstdint>

namespace pk {

// The ways into the menu: at start-up and after a chart; after data entry; after an answer that
// selects nothing.
enum class MenuEntry { FullMenu, MenuList, PromptAgain };

// The measure of the last chart chosen; 0 until the first.
inline std::int16_t currentMeasure = 0;

// Thrown by the quit answer, after the screen is cleared and the log closed.
struct QuitProgram {};

// The program's loop; it leaves only by an exception that reaches the end procedure.
[[noreturn]] void runMainMenu();

}  // namespace pk
