#pragma once
// A machine notice (platform/Notice.h) delivered to a Qt object: each raise queues handler on the
// receiver's thread, coalesced until it runs; the notice is taken just before handler runs.
// Disconnects when it goes, so declare it as a member of the receiver (after what handler uses).
#include "platform/Notice.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

class TNoticeConnection {
public:
  TNoticeConnection(TNotice& notice, QObject* receiver, std::function<void()> handler)
      : Notice(notice) {
    Notice.Connect([this, receiver, handler = std::move(handler)] {
      QMetaObject::invokeMethod(
          receiver,
          [this, handler] {
            Notice.Taken();
            handler();
          },
          Qt::QueuedConnection);
    });
  }
  ~TNoticeConnection() { Notice.Connect(nullptr); }
  TNoticeConnection(const TNoticeConnection&) = delete;
  TNoticeConnection& operator=(const TNoticeConnection&) = delete;

private:
  TNotice& Notice;
};
