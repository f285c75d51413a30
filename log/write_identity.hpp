// Who and when a write is: the clock in UTC seconds and the identity of this machine's user, which
// every stamped write carries (record_stamp.hpp). The identity is the machine's own id, not
// anything in the user's configuration, so two machines that sync their home directories still
// differ; the user's id is hashed in too, so that two users of one machine differ as well.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "log/record_format.hpp"

namespace pk {

// The identity of `source` (a machine id or host name; a trailing newline is not part of it)
// and `user`, hashed so that the machine id itself is not written into the log; never 0.
std::uint64_t writerIdentityOf(std::string_view source, uid_t user);

// This machine's and user's identity: from /etc/machine-id, else /var/lib/dbus/machine-id, else
// the host name, read through the log layer's system-call table at the first call only, so that
// a program that writes nothing reads nothing. 0 (not kept) when a source is there but cannot be
// read now, as when no descriptor is left: read again at the next call.
std::uint64_t thisWriter();

// Marks `bytes` (stamped) as written now by this writer, after `previous` (the record replaced).
void markWrittenNow(RecordBytes& bytes, const RecordBytes& previous);

}  // namespace pk
