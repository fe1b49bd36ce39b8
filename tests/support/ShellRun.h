#pragma once
// Runs a shell command line; collects its standard output and returns its
// exit status (-1 when it could not run or did not exit).
#include <string>

int RunShellCommand(const std::string& szCommand, std::string& rszOutput);
