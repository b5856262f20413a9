#pragma once
// Faults a test makes the program meet at its file layer, for failures a test process
// cannot cause by other means (a file that cannot be read when the tests run as root,
// whom permissions do not stop). Only tests set the variable below; without it nothing
// here costs more than a look at the environment.
//
// The variable names a text file of faults, one a line: the operation ("read" or
// "write"), the error number to fail with, and the path it applies to:
//
//     read 13 /home/ann/.local/share/Orvane/session.json
//
// The file is read at every check, so a test can add and remove faults while the program
// runs. "read" fails an opening of the file to read it (its lock too); "write" fails a
// write of the whole file.

#include <QString>

namespace orvane {

inline constexpr const char* fileFaultsVariable = "ORVANE_TEST_FILE_FAULTS";

// The error number a test asked `operation` on `path` to fail with, or 0.
int injectedFileFault(const char* operation, const QString& path);

} // namespace orvane
