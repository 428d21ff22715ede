// processors.h - how many processors the process may run on.
#ifndef ZELLOID_PROCESSORS_H
#define ZELLOID_PROCESSORS_H

namespace zl {

/// The processors of the process's affinity mask (where the system tells
/// it, else the machine's), at least 1.
int processorsAvailable();

}  // namespace zl

#endif  // ZELLOID_PROCESSORS_H
