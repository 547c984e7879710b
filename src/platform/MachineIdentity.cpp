/*
 * Reports this machine's host name, an IPv4 address and a volume serial, reading the system afresh
 * on every call with no state kept between calls. SerialVolume resolves the path to its nearest
 * existing ancestor and finds the mount holding it in /proc/self/mountinfo. It then tries, in
 * turn, the block device's UUID from /dev/disk/by-uuid, a UUID read from an ext superblock, the
 * statfs file system id, and finally a hash of the machine id with the mount point. Each helper
 * returns empty text to pass control to the next step.
 */
#include "platform/MachineIdentity.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/UniqueFd.h"
#include "runtime/Folders.h"

namespace fs = std::filesystem;

namespace {

// Zero-padded to eight upper-case digits, so 0x1A2B gives "00001A2B". This is the same width
// SerialDoUuid produces, so every source of the serial looks alike.
std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// One mountinfo line as FindMount keeps it. Device stays 0 when the major:minor field does not
// parse. A default Mount, meaning no line matched, has an empty MountPoint and FsType.
struct Mount {
  std::string MountPoint;
  std::string FsType;
  std::string Source;
  dev_t Device = 0;
};

// mountinfo writes blanks, tabs, newlines and backslashes in names as "\ooo".
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      // Three octal digits become one byte, so "\040" gives a blank; i then skips past those
      // digits.
      out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool Holds(const std::string& mountPoint, const std::string& path) {
  // The root holds every path. Otherwise the match must end at a slash, so "/home" holds "/home/x"
  // but not "/homes".
  if (mountPoint == "/" || mountPoint == path) return true;
  return path.size() > mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         path[mountPoint.size()] == '/';
}

// The mount holding path: the longest mount point above it; of equal ones the last, which
// is mounted over the others.
Mount FindMount(const std::string& path) {
  Mount found;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, word;
    fields >> id >> parent >> device >> root >> mountPoint;
    mountPoint = Unescape(mountPoint);
    // A mount point of equal length still passes, so a later line for the same point replaces the
    // earlier one.
    if (!Holds(mountPoint, path) || mountPoint.size() < found.MountPoint.size()) continue;
    // Skips the optional fields up to the "-" separator; the file system type and the source
    // follow it.
    while (fields >> word && word != "-") {
    }
    Mount mount;
    mount.MountPoint = mountPoint;
    fields >> mount.FsType >> mount.Source;
    mount.Source = Unescape(mount.Source);
    unsigned major = 0, minor = 0;
    if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) == 2) mount.Device = makedev(major, minor);
    found = mount;
  }
  return found;
}

// The block device behind the mount, 0 when it has none (tmpfs, overlay, network).
dev_t BlockDevice(const Mount& mount) {
  struct stat st {};
  if (mount.Source.rfind("/dev/", 0) == 0 && ::stat(mount.Source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
    return st.st_rdev;
  // Major number 0 belongs to the kernel's anonymous devices, such as those tmpfs and overlay get.
  return major(mount.Device) != 0 ? mount.Device : 0;
}

std::string UuidFromUdev(dev_t device) {
  std::error_code ec;
  // Each entry is named by a UUID and links to a device node; stat follows the link, so st_rdev is
  // the node's number. A missing folder sets ec and yields no entries.
  for (const auto& link : fs::directory_iterator("/dev/disk/by-uuid", ec)) {
    struct stat st {};
    if (::stat(link.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device)
      return link.path().filename().string();
  }
  return {};
}

// Readable by root only, which the service is; blkid reads the same bytes.
std::string UuidFromExtSuperblock(const Mount& mount) {
  if (mount.FsType.rfind("ext", 0) != 0) return {};
  const UniqueFd fd(::open(mount.Source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  unsigned char block[1024];
  // Only a full 1024-byte read at offset 1024 counts, and the two bytes checked next must match
  // before sixteen bytes are taken.
  const bool read = ::pread(fd.Get(), block, sizeof block, 1024) == static_cast<ssize_t>(sizeof block);
  if (!read || block[0x38] != 0x53 || block[0x39] != 0xEF) return {};
  char uuid[33];
  for (int i = 0; i < 16; ++i) std::snprintf(uuid + 2 * i, 3, "%02X", block[0x68 + i]);
  return uuid;
}

std::string SerialFromFsid(const std::string& path, const Mount& mount) {
  // A memory file system gets a new identifier with every mount.
  if (mount.FsType == "tmpfs" || mount.FsType == "ramfs") return {};
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0) return {};
  std::uint32_t words[2];
  static_assert(sizeof words == sizeof st.f_fsid);
  std::memcpy(words, &st.f_fsid, sizeof words);
  // XOR folds the 64-bit id into 32 bits. A zero result is treated as no id, so the caller falls
  // through to the hash.
  const std::uint32_t folded = words[0] ^ words[1];
  return folded != 0 ? Hex8(folded) : std::string();
}

std::string MachineId() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    // The first non-empty line of the first readable file wins. With neither file, the host name
    // keeps the hash tied to this machine.
    if (std::getline(in, id) && !id.empty()) return id;
  }
  return NomeMaquina();
}

std::uint32_t Fnv1a(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  // The hash depends only on the text's bytes, so the same machine id and mount point give the
  // same serial after every reboot.
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// The nearest existing folder or file at or above path, with links resolved.
std::string ExistingPath(const std::string& path) {
  std::error_code ec;
  fs::path current = fs::absolute(path.empty() ? fs::path("/") : fs::path(path), ec);
  while (!fs::exists(current, ec) && current.has_relative_path()) current = current.parent_path();
  const fs::path canonical = fs::canonical(current, ec);
  // When links cannot be resolved, the unresolved absolute path is used instead.
  return ec ? current.string() : canonical.string();
}

}  // namespace

std::string NomeMaquina() {
  char name[256] = {};
  // Passing one byte less than the buffer leaves its zeroed last byte in place, so the text is
  // terminated even when the name is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string IPv4Maquina() {
  std::string address;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    // The loop stops at the first usable address, taken in getifaddrs' order.
    for (const ifaddrs* item = list; item && address.empty(); item = item->ifa_next) {
      if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
      if (!(item->ifa_flags & IFF_UP) || (item->ifa_flags & IFF_LOOPBACK)) continue;
      char text[INET_ADDRSTRLEN];
      const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
      if (::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text)) address = text;
    }
    ::freeifaddrs(list);
  }
  if (!address.empty()) return address;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  const std::string host = NomeMaquina();
  // A missing host name or a failed lookup gives empty text.
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  char text[INET_ADDRSTRLEN];
  if (found && ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text))
    address = text;
  ::freeaddrinfo(found);
  return address;
}

std::string SerialVolume(const std::string& caminho) {
  // Resolving first lets FindMount see the real location, so a path through a link, or one not yet
  // created, maps to the mount that holds or would hold it.
  const std::string path = ExistingPath(caminho.empty() ? ExecutavelPath() : caminho);
  const Mount mount = FindMount(path);
  if (const dev_t device = BlockDevice(mount); device != 0) {
    // The udev link is tried first, because the superblock read needs the device to be openable.
    std::string serial = SerialDoUuid(UuidFromUdev(device));
    if (serial.empty()) serial = SerialDoUuid(UuidFromExtSuperblock(mount));
    if (!serial.empty()) return serial;
  }
  if (std::string serial = SerialFromFsid(path, mount); !serial.empty()) return serial;
  // Reached for memory file systems and for any mount with neither a UUID nor an fsid, which is
  // why the result is never empty.
  return Hex8(Fnv1a(MachineId() + ":" + mount.MountPoint));
}

std::string SerialDoUuid(const std::string& uuid) {
  std::string digits;
  for (char c : uuid) {
    // Dashes are dropped wherever they stand; any other non-hex character rejects the whole text.
    if (c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // At least eight digits are needed. For example, "1234-abcd" gives "1234ABCD", a 36-character
  // UUID gives its first eight digits, and "0011223344556677" gives "44556677".
  if (digits.size() < 8) return {};
  // NTFS keeps a 64-bit serial of which Windows shows the low half.
  return digits.size() == 16 ? digits.substr(8) : digits.substr(0, 8);
}
