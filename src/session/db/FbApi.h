#pragma once

// Small helpers around Firebird's own client interfaces, shared by the connection,
// its statements and the tools that create databases.
#include <firebird/Interface.h>

#include <string>

namespace fb {

Firebird::IMaster* Master();

// Firebird's whole message for a failed call, one line per status entry joined by " ".
std::string FormatStatus(const Firebird::IStatus* status);

// A status that throws Firebird::FbException on error and gives itself back when done.
class Status : public Firebird::ThrowStatusWrapper {
 public:
  Status() : ThrowStatusWrapper(Master()->getStatus()) {}
  ~Status() { dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
};

// Ends the use of one Firebird interface when it goes out of scope, the orderly way
// where it has one (rollback, detach, free, close) and by release otherwise, so an error
// thrown half-way leaves nothing open. Release() hands the interface over unclosed.
template <class T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T* object) : FObject(object) {}
  ~Handle() { Reset(); }
  Handle(Handle&& other) noexcept : FObject(other.Release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      FObject = other.Release();
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  T* operator->() const { return FObject; }
  T* Get() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }
  T* Release() {
    T* object = FObject;
    FObject = nullptr;
    return object;
  }
  void Reset();

 private:
  T* FObject = nullptr;
};

void CloseQuietly(Firebird::ITransaction* object);
void CloseQuietly(Firebird::IAttachment* object);
void CloseQuietly(Firebird::IStatement* object);
void CloseQuietly(Firebird::IResultSet* object);
void CloseQuietly(Firebird::IBlob* object);
template <class T>
void CloseQuietly(T* object) {
  object->release();
}

template <class T>
void Handle<T>::Reset() {
  if (FObject) CloseQuietly(Release());
}

// The client library ends every attachment of the process when it gets SIGINT or
// SIGTERM. The service answers those signals itself (a stop lets the running tick end),
// so it declines that shutdown; call once at start.
void DeclineShutdownOnSignals();

// Days between 1858-11-17 (Firebird's day zero) and 1899-12-30 (the program's).
constexpr int DayZeroOffset = 15018;

}  // namespace fb
