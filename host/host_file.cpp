#include "host_file.h"

#include "entry_guard.h"
#include "host.h"

namespace host {

namespace {

// The host's file holder in this frame, destroyed on every way out.
class FileHolderScope {
public:
    // A constructor that raised has taken the file over: the holder is destroyed with it.
    explicit FileHolderScope(void* handle) {
        try {
            host::constructFileHolder(&holder_, handle);
        } catch (const HostRaised&) {
            releaseQuietly([this] { host::destroyFileHolder(&holder_); });
            throw;
        }
    }
    ~FileHolderScope() {
        releaseQuietly([this] { host::destroyFileHolder(&holder_); });
    }
    FileHolderScope(const FileHolderScope&) = delete;
    FileHolderScope& operator=(const FileHolderScope&) = delete;
    void* takeStream() { return host::takeStream(&holder_); }

private:
    FileHolder holder_{};
};

}  // namespace

void* openHostFile(const char* name, const char* mode) {
    void* handle = host::openFile(name, mode, 64, 0, -1, 0, 0, 0, 0);
    FileHolderScope holder(handle);
    return holder.takeStream();
}

HostStream::~HostStream() {
    if (stream_) releaseQuietly([this] { host::closeStream(stream_); });
}

}  // namespace host
