// CreateStreamOnHGlobal: an IStream whose bytes are a movable global memory
// block. The block grows on writes past its end; the stream's size is kept
// apart from the block's size, as the documentation says callers should not
// rely on GlobalSize for it.
#include <objidl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

extern "C" const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
extern "C" const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
extern "C" const IID IID_ISequentialStream = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};

namespace {

// Shared by a stream and its clones: the last one to go frees the block.
struct SharedBlock {
  HGLOBAL block;
  bool delete_on_release;
  ULONGLONG size;
  std::atomic<int> users{1};
  void release() {
    if (--users == 0) {
      if (delete_on_release) GlobalFree(block);
      delete this;
    }
  }
};

class HGlobalStream final : public IStream {
 public:
  explicit HGlobalStream(SharedBlock* shared) : shared_(shared) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      shared_->release();
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    ULONGLONG available = position_ < shared_->size ? shared_->size - position_ : 0;
    ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, available));
    if (n) {
      auto* bytes = static_cast<const uint8_t*>(GlobalLock(shared_->block));
      if (!bytes) return STG_E_READFAULT;
      std::memcpy(pv, bytes + position_, n);
      GlobalUnlock(shared_->block);
      position_ += n;
    }
    if (read) *read = n;
    return S_OK;  // a short read at the end is not an error (documented)
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!cb) return S_OK;
    ULONGLONG end = position_ + cb;
    if (end > shared_->size && FAILED(grow(end))) return STG_E_MEDIUMFULL;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(shared_->block));
    if (!bytes) return STG_E_MEDIUMFULL;
    std::memcpy(bytes + position_, pv, cb);
    GlobalUnlock(shared_->block);
    position_ = end;
    if (written) *written = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(shared_->size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target;
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);  // past the end is allowed; reads there give 0 bytes
    if (now) now->QuadPart = position_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > shared_->size) return grow(size.QuadPart);
    shared_->size = size.QuadPart;
    return S_OK;
  }

  // As documented, like a Read into memory followed by a Write: the bytes go
  // through a buffer of our own, never as a pointer into the block, because
  // the destination's Write may grow (move) that block when it is a clone of
  // this stream. Into a clone the whole range is taken first, so bytes it
  // overwrites are copied as they were; elsewhere it goes in 64 KB pieces.
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (!to) return STG_E_INVALIDPOINTER;
    ULONGLONG available = position_ < shared_->size ? shared_->size - position_ : 0;
    ULONGLONG n = std::min<ULONGLONG>(cb.QuadPart, available);
    n = std::min<ULONGLONG>(n, std::numeric_limits<ULONG>::max());
    auto* clone = dynamic_cast<HGlobalStream*>(to);
    const size_t piece = clone && clone->shared_ == shared_ ? static_cast<size_t>(n) : size_t{1} << 16;
    std::vector<uint8_t> buffer;
    ULONGLONG done_read = 0, done_written = 0;
    while (done_read < n) {
      ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(piece, n - done_read)), got = 0, put = 0;
      buffer.resize(want);
      HRESULT hr = Read(buffer.data(), want, &got);
      if (FAILED(hr)) return hr;
      done_read += got;
      if (read) read->QuadPart = done_read;
      hr = to->Write(buffer.data(), got, &put);
      done_written += put;
      if (written) written->QuadPart = done_written;
      if (FAILED(hr)) return hr;
      if (got < want || put < got) break;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = shared_->size;
    return S_OK;  // no name, so STATFLAG_DEFAULT has nothing to allocate
  }

  // A clone shares the bytes and has its own position.
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    ++shared_->users;
    auto* clone = new HGlobalStream(shared_);
    clone->position_ = position_;
    *out = clone;
    return S_OK;
  }

 private:
  HRESULT grow(ULONGLONG size) {
    if (size > std::numeric_limits<SIZE_T>::max() / 2) return E_OUTOFMEMORY;
    if (size > GlobalSize(shared_->block)) {
      HGLOBAL bigger = GlobalReAlloc(shared_->block, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
      if (!bigger) return E_OUTOFMEMORY;
      shared_->block = bigger;
    }
    shared_->size = size;
    return S_OK;
  }

  SharedBlock* shared_;
  std::atomic<ULONG> refs_{1};
  ULONGLONG position_ = 0;
};

}  // namespace

STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  bool own = false;
  if (!hGlobal) {  // documented: a new zero-sized movable block
    hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!hGlobal) return E_OUTOFMEMORY;
    own = true;
  }
  // GlobalSize of a handle that is no block is 0 with an error set.
  SetLastError(0);
  SIZE_T size = GlobalSize(hGlobal);
  if (size == 0 && GetLastError() != 0) return E_INVALIDARG;
  auto* shared = new SharedBlock{hGlobal, fDeleteOnRelease != FALSE || own, size};
  *ppstm = new HGlobalStream(shared);
  return S_OK;
}
