#pragma once
// Paths from settings, scripts and command files are written for Windows
// ("d:\talvore\qmt\", "\\server\share\x"). One rule turns them into native paths:
//   - "\" becomes "/";
//   - a drive letter "X:" is the folder "x" (lower case) under the drives root,
//     which is $VESK_DRIVES, or "~/vesk" when that is unset
//     ("c:\prenos\a.txt" -> "~/vesk/c/prenos/a.txt");
//   - a UNC name "\\server\share\..." is "<drives root>/unc/server/share/...";
//   - anything else (relative or already native) keeps its form.
// File names keep their case; resolvePath finds an existing file or folder
// whose name differs only in case when the exact name does not exist.
#include <QString>

namespace vesk {

QString drivesRoot();
QString nativePath(const QString &windowsOrNativePath);

// The path with each missing component replaced by an existing entry of the same
// name in another case; components that exist in no case are kept as given.
QString findExisting(const QString &nativePath);

// nativePath followed by findExisting.
QString resolvePath(const QString &path);

// The folder of "ZOVAROD.INI" and the other program files: $VESK_HOME when set,
// otherwise the executable's folder.
QString appDir();

// Appends a path separator when missing (the Parts join folders by plain concatenation).
QString withTrailingSlash(const QString &dir);

} // namespace vesk
