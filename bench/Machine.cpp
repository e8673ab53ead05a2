// Reads /proc and uname; a failed read leaves the field out rather than failing the run.
#include "Machine.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <sys/utsname.h>

namespace klvbench {

// Takes the processor name from the text after ": " on the first "model name" line. When no such
// line exists, "unknown processor" stays. The result adds the thread count, the kernel release
// when uname succeeds, the compiler version and the build kind.
std::string DescribeMachine()
{
    std::string cpu = "unknown processor";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                cpu = line.substr(colon + 2);
            // Only the first matching line is used, whether or not it has a colon.
            break;
        }
    }
    std::ostringstream out;
    out << cpu << ", " << std::thread::hardware_concurrency() << " hardware threads";
    struct utsname name {};
    if (uname(&name) == 0)
        out << ", Linux " << name.release;
    out << ", g++ " << __VERSION__;
#ifdef NDEBUG
    out << ", optimised build";
#else
    out << ", build WITHOUT NDEBUG (figures not representative)";
#endif
    return out.str();
}

// Reads the first number in /proc/loadavg. A file that is missing or cannot be parsed gives -1.
double LoadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double load = -1.0;
    if (!(loadavg >> load))
        return -1.0;
    return load;
}

} // namespace klvbench
