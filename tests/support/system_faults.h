// Faults of the system itself that a test arranges in a process of its own
// (a forked child, or a program's process before its exec).
#pragma once

namespace bootpane::testing {

// From now on, in this process and whatever it runs, the file system cannot
// make unnamed files: open() with O_TMPFILE fails with EOPNOTSUPP, as on a
// file system without them (vfat, many FUSE ones). A seccomp filter, so it
// cannot be undone. False where the system refuses the filter.
bool RefuseUnnamedFiles();

// From now on, in this process and whatever it runs, a rename that must not
// replace (renameat2 with RENAME_NOREPLACE) fails with EINVAL, as on a file
// system that does not know the flag (older NFS, many FUSE ones); plain
// renames still work. A seccomp filter, as above.
bool RefuseRenamesThatMustNotReplace();

}  // namespace bootpane::testing
