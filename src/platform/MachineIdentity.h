#pragma once

#include <string>

// How this computer is known in the database: name, address and the serial of the volume
// holding the program.

// The host name; empty when the system does not give one.
std::string NomeMaquina();

// The first IPv4 address of a network interface that is up and not loopback, dotted
// decimal; else the first IPv4 address the host name resolves to; else empty.
std::string IPv4Maquina();

// Eight upper-case hexadecimal digits naming the file system that holds caminho (the
// running executable when empty), the same on every call and after a reboot:
// - the file system's UUID (by /dev/disk/by-uuid, else read from an ext2/3/4 superblock
//   when the device can be read), through SerialDoUuid;
// - else the identifier the kernel reports for the file system (statfs f_fsid);
// - else a hash of the machine id and the mount point.
// Never empty: computers are told apart by it.
std::string SerialVolume(const std::string& caminho = {});

// The volume serial within a UUID text as blkid prints it: the first eight hex digits of a
// 128-bit UUID, a FAT or exFAT serial ("ABCD-1234") as it stands, the low eight digits of
// an NTFS serial (sixteen digits), upper case. Empty when the text is not hex digits and
// dashes or is shorter than eight digits.
std::string SerialDoUuid(const std::string& uuid);
