// The main menu: the title, the list of functions, the prompt and the dispatch of the answer.
#pragma once

namespace pk {

// The program's loop. It returns on the quit answer, with the screen cleared and the log closed;
// every other way out (a run-time error, the break key, a signal) is an exception that reaches
// the end procedure.
void runMainMenu();

}  // namespace pk
