// What the figures came from: processor, core count, kernel, compiler and how busy the machine was.
#ifndef KLV_BENCH_MACHINE_H
#define KLV_BENCH_MACHINE_H

#include <string>

namespace klvbench {

std::string DescribeMachine();
// The one-minute load average, or a negative value when it cannot be read.
double LoadAverage();

} // namespace klvbench

#endif
