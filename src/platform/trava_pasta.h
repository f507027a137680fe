// A folder held by one run among the copies of the program that share it (the clerks of one
// remote-desktop server on one program folder), in this process or another: while the object
// lives no other hold of the folder is had. The folder itself is held, with no file of its own
// that a listing or a backup would meet; the hold ends with the object, or with the process
// however it ends, so a killed run leaves nothing held.
#pragma once

#include <QString>

namespace fs {

class FolderHold {
public:
    enum class State { Held, InUse, Error };
    explicit FolderHold(const QString& folder);
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::Error;
};

}  // namespace fs
