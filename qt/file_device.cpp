/*
 * Serves Qt's reads from a RandomAccessFile at the device's own position, and turns an IoError
 * thrown by a read into Qt's -1 while keeping the error for failure().
 */
#include "qt/file_device.h"

namespace bootpane {

FileDevice::FileDevice(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {
  QIODevice::open(QIODevice::ReadOnly);
}

qint64 FileDevice::readData(char* data, qint64 maxSize) {
  // Only a non-empty request counts, and it counts before the read, so a zero-byte request never
  // counts.
  if (maxSize > 0 && std::uint64_t(pos()) >= file_->Size()) ++readsPastEnd_;
  try {
    return qint64(file_->ReadAt(std::uint64_t(pos()), reinterpret_cast<std::uint8_t*>(data), std::size_t(maxSize)));
  } catch (const IoError& e) {
    failure_ = e;
    setErrorString(QString::fromStdString(e.what()));
    return -1;
  }
}

}  // namespace bootpane
