// pklog's entry point: the command line run with the standard streams; a report that could not
// be written is a failure too.
#include <iostream>

#include "log/standard_streams.hpp"
#include "pklog/command_line.hpp"

int main(int argc, char** argv) {
  // Before anything is opened: a closed stream's number must not go to the log.
  pk::openMissingStandardStreams();
  const int status = pk::pklog::runCommandLine(argc, argv, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "pklog: standard output: the report could not be written\n";
    return status == 0 ? 1 : status;
  }
  return status;
}
