#pragma once
// Files through the host's file service.

namespace host {

// Opens a file by name and mode ("rb", "wb", "wt"): host function 52534, then the host's file
// holder (22562) from which the stream is taken (22567); the holder is destroyed (22563) on
// every way out. Null when the file is not open.
void* openHostFile(const char* name, const char* mode);

// An open stream of the host's file service, closed (52305) when the holder goes.
class HostStream {
public:
    explicit HostStream(void* stream) : stream_(stream) {}
    ~HostStream();
    HostStream(const HostStream&) = delete;
    HostStream& operator=(const HostStream&) = delete;

    void* get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }

private:
    void* stream_;
};

}  // namespace host
