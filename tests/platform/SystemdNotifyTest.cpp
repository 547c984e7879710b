/*
 * Checks that the SystemdNotify helpers send each state as one datagram to the socket a
 * NotifyListener binds, for a path and for an abstract name. Each helper must return false when
 * there is no usable socket.
 */
#include "platform/SystemdNotify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/NotifyListener.h"
#include "support/TempFolder.h"

namespace {

TEST(SystemdNotify, SendsEachStateAsOneDatagramToThePathSocket) {
  TempFolder folder;
  NotifyListener systemd(folder.Path() + "notify");
  ASSERT_TRUE(systemd.Bound());

  EXPECT_TRUE(NotifyReady());
  EXPECT_EQ(systemd.Receive(), "READY=1");
  // NotifyStatus turns the newline into a space, so the status stays one line.
  EXPECT_TRUE(NotifyStatus("Último tick: 10:00\nPróximo: 10:01"));
  EXPECT_EQ(systemd.Receive(), "STATUS=Último tick: 10:00 Próximo: 10:01");
  EXPECT_TRUE(NotifyStopping());
  EXPECT_EQ(systemd.Receive(), "STOPPING=1");
  // The raw call keeps its newline, sending two assignments in one datagram.
  EXPECT_TRUE(SystemdNotify("STOPPING=1\nSTATUS=Parando"));
  EXPECT_EQ(systemd.Receive(), "STOPPING=1\nSTATUS=Parando");
}

TEST(SystemdNotify, ReachesAnAbstractSocket) {
  // The leading "@" names an abstract socket; the pid keeps parallel runs apart.
  NotifyListener systemd("@tirsel-notify-test-" + std::to_string(::getpid()));
  ASSERT_TRUE(systemd.Bound());
  EXPECT_TRUE(NotifyReady());
  EXPECT_EQ(systemd.Receive(), "READY=1");
}

TEST(SystemdNotify, DoesNothingOutsideSystemdOrWhenNobodyListens) {
  ::unsetenv("NOTIFY_SOCKET");
  EXPECT_FALSE(NotifyReady());
  TempFolder folder;
  ::setenv("NOTIFY_SOCKET", (folder.Path() + "nobody").c_str(), 1);
  // An absolute path where nothing is bound still returns false.
  EXPECT_FALSE(NotifyReady());
  ::setenv("NOTIFY_SOCKET", "relative/socket", 1);
  // A relative path is refused.
  EXPECT_FALSE(NotifyReady());
  ::unsetenv("NOTIFY_SOCKET");
}

}  // namespace
