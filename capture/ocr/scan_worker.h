#pragma once

// The text scan worker's body (see scan_worker_protocol.h): reads one request
// and its picture, loads the engine, scans and answers. The exit code: 0
// after the final line, 2 without a usable request.
namespace qx::capture::ocr {

int runScanWorker();

} // namespace qx::capture::ocr
