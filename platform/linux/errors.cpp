#include "qx/platform/errors.h"

#include <cerrno>

namespace qx::platform {

ErrorCode fromErrno(int e)
{
    switch (e) {
    case 0:
        return error::success;
    case ENOENT:
        return error::fileNotFound;
    case ENOTDIR:
        return error::pathNotFound;
    case EMFILE:
    case ENFILE:
        return error::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return error::accessDenied;
    case EBADF:
        return error::invalidHandle;
    case ENOMEM:
        return error::notEnoughMemory;
    case EXDEV:
        return error::notSameDevice;
    case EIO:
        return error::genFailure;
    case ETXTBSY:
        return error::sharingViolation;
    case EAGAIN:
        return error::lockViolation;
    case ENOSYS:
    case EOPNOTSUPP:
        return error::notSupported;
    case EEXIST:
        return error::alreadyExists;
    case EINVAL:
    case ESRCH:
        return error::invalidParameter;
    case EPIPE:
    case ECONNRESET:
        return error::brokenPipe;
    case ENOSPC:
    case EDQUOT:
        return error::diskFull;
    case ERANGE:
        return error::insufficientBuffer;
    case ENOTEMPTY:
        return error::dirNotEmpty;
    case EBUSY:
        return error::busy;
    case ENOEXEC:
        return error::badExeFormat;
    case ENAMETOOLONG:
        return error::filenameExcedRange;
    case EFBIG:
        return error::fileTooLarge;
    case ENOTCONN:
        return error::pipeNotConnected;
    case ETIMEDOUT:
        return error::waitTimeout;
    case EISDIR:
        return error::directoryInvalid;
    case ECANCELED:
    case EINTR:
        return error::operationAborted;
    case ECONNREFUSED:
        return error::connectionRefused;
    case ELOOP:
        return error::cantResolveFilename;
    default:
        return error::genFailure;
    }
}

ErrorCode lastError()
{
    return fromErrno(errno);
}

std::string errorText(ErrorCode code)
{
    switch (code) {
    case error::success:
        return "The operation completed successfully.";
    case error::invalidFunction:
        return "Incorrect function.";
    case error::fileNotFound:
        return "The system cannot find the file specified.";
    case error::pathNotFound:
        return "The system cannot find the path specified.";
    case error::tooManyOpenFiles:
        return "The system cannot open the file.";
    case error::accessDenied:
        return "Access is denied.";
    case error::invalidHandle:
        return "The handle is invalid.";
    case error::notEnoughMemory:
        return "Not enough memory resources are available to process this command.";
    case error::invalidData:
        return "The data is invalid.";
    case error::outOfMemory:
        return "Not enough memory resources are available to complete this operation.";
    case error::notSameDevice:
        return "The system cannot move the file to a different disk drive.";
    case error::writeFault:
        return "The system cannot write to the specified device.";
    case error::readFault:
        return "The system cannot read from the specified device.";
    case error::genFailure:
        return "A device attached to the system is not functioning.";
    case error::sharingViolation:
        return "The process cannot access the file because it is being used by another process.";
    case error::lockViolation:
        return "The process cannot access the file because another process has locked a portion of the file.";
    case error::handleEof:
        return "Reached the end of the file.";
    case error::notSupported:
        return "The request is not supported.";
    case error::fileExists:
        return "The file exists.";
    case error::invalidParameter:
        return "The parameter is incorrect.";
    case error::brokenPipe:
        return "The pipe has been ended.";
    case error::diskFull:
        return "There is not enough space on the disk.";
    case error::insufficientBuffer:
        return "The data area passed to a system call is too small.";
    case error::invalidName:
        return "The filename, directory name, or volume label syntax is incorrect.";
    case error::modNotFound:
        return "The specified module could not be found.";
    case error::procNotFound:
        return "The specified procedure could not be found.";
    case error::dirNotEmpty:
        return "The directory is not empty.";
    case error::busy:
        return "The requested resource is in use.";
    case error::alreadyExists:
        return "Cannot create a file when that file already exists.";
    case error::badExeFormat:
        return "%1 is not a valid Win32 application.";
    case error::envvarNotFound:
        return "The system could not find the environment option that was entered.";
    case error::filenameExcedRange:
        return "The filename or extension is too long.";
    case error::fileTooLarge:
        return "The file size exceeds the limit allowed and cannot be saved.";
    case error::badPipe:
        return "The pipe state is invalid.";
    case error::pipeBusy:
        return "All pipe instances are busy.";
    case error::noData:
        return "The pipe is being closed.";
    case error::pipeNotConnected:
        return "No process is on the other end of the pipe.";
    case error::moreData:
        return "More data is available.";
    case error::waitTimeout:
        return "The wait operation timed out.";
    case error::noMoreItems:
        return "No more data is available.";
    case error::directoryInvalid:
        return "The directory name is invalid.";
    case error::partialCopy:
        return "Only part of a ReadProcessMemory or WriteProcessMemory request was completed.";
    case error::elevationRequired:
        return "The requested operation requires elevation.";
    case error::operationAborted:
        return "The I/O operation has been aborted because of either a thread exit or an application request.";
    case error::ioPending:
        return "Overlapped I/O operation is in progress.";
    case error::noToken:
        return "An attempt was made to reference a token that does not exist.";
    case error::notFound:
        return "Element not found.";
    case error::cancelled:
        return "The operation was canceled by the user.";
    case error::connectionRefused:
        return "The remote computer refused the network connection.";
    case error::privilegeNotHeld:
        return "A required privilege is not held by the client.";
    case error::invalidWindowHandle:
        return "Invalid window handle.";
    case error::hotkeyAlreadyRegistered:
        return "Hot key is already registered.";
    case error::classAlreadyExists:
        return "Class already exists.";
    case error::timeout:
        return "This operation returned because the timeout period expired.";
    case error::cantResolveFilename:
        return "The name of the file cannot be resolved by the system.";
    default:
        return {};
    }
}

} // namespace qx::platform
