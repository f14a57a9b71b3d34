// The manual page, made from the same command definitions as --help, so that
// it lists every command and option there is.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace zvds_tool {

// The whole page in roff (man(7)), for the version `version`.
std::string ManPage(const CLI::App& app, const std::string& version);

}  // namespace zvds_tool
