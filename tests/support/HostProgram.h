#pragma once
// Running the demo host as a program in a test (NIMBREL_HOST_PROGRAM, with NIMBREL_DEMO_DATA
// beside it): from the repository's folder, which holds data/, with its console in a log file.

#include <cstdlib>
#include <fstream>
#include <string>

namespace Nimbrel::Testing {

// The text in single quotes for the shell, its own single quotes escaped.
inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

#if defined(NIMBREL_HOST_PROGRAM) && defined(NIMBREL_DEMO_DATA)
// Runs the host with the arguments; its console goes to the log, and its exit status, as the
// shell wrote it down beside the log (LOG.status), is returned (-1 when the shell failed).
inline int RunHost(const std::string& arguments, const std::string& log)
{
    const std::string command = "cd " + Quoted(NIMBREL_DEMO_DATA "/..") + " && " + Quoted(NIMBREL_HOST_PROGRAM) +
                                " " + arguments + " > " + Quoted(log) + " 2>&1; echo $? > " + Quoted(log + ".status");
    if (std::system(command.c_str()) != 0)
        return -1;
    std::ifstream status(log + ".status");
    int code = -1;
    status >> code;
    return code;
}
#endif

}  // namespace Nimbrel::Testing
