// SPDX-License-Identifier: Apache-2.0
// cPushTarget: one remote server to which collected values are pushed: where it is, who we are there, how much goes in
// one push and how long that may take.
//
// Password and user name travel as plain text in the record and in the address, and never stand in ToString.
#pragma once

#include <string>

#include <tav/export.h>
#include <tav/framework/record.h>

namespace tav {

class TAV_API cPushTarget {
 public:
  static constexpr unsigned int kMinCollect = 1;
  static constexpr unsigned int kMaxCollect = 50;
  static constexpr unsigned int kMinRuntime = 5;  // of what is read; configure takes less

  cPushTarget() = default;
  cPushTarget(const cPushTarget&) = default;
  // Leaves version and error as they are.
  cPushTarget& operator=(const cPushTarget& other);
  ~cPushTarget() = default;

  void Init();
  // Everything at once, taken as it is; isValid of it.
  bool configure(unsigned long long newIdx, const std::string& newName, const std::string& newProtocoll,
                 const std::string& newHost, const std::string& newUsername, const std::string& newPassword,
                 const std::string& newUri, unsigned int newCollect, unsigned int newMaxruntime, bool newEnabled,
                 bool newLogEnabled, bool newPostEnabled);
  // With name, protocoll, host and a collect in its range; else error says which is wrong: "missing name", "missing
  // protocoll", "missing host", "collection not in range from 1 to 50". A later success keeps the error text.
  bool isValid();

  vorn::cRecord ToRecord() const;
  // isValid of what was read. It ends at the first of name, idx, protocoll and host that is missing or of another type;
  // what isValid then misses is in error, so a missing idx is a "missing protocoll". collect 0 is read as 1, a
  // maxruntime below 5 as 5.
  bool FromRecord(const vorn::cRecord& rec);
  // "name=..., host=..., uri=..., enable=TRUE, log=OFF, post=ON".
  std::string ToString() const;
  // "protocoll://username:password@host/uri", nothing escaped; without a user name also without the password.
  std::string GetURL() const;

  unsigned int version = 1;
  std::string error;
  unsigned long long idx = 0;
  bool enabled = false;
  bool logEnabled = false;
  bool postEnabled = false;
  std::string name;
  std::string protocoll;  // URL scheme
  std::string host;       // with a port where the scheme needs one
  std::string username;
  std::string password;
  std::string uri;                // path on the server, without "/" before it
  unsigned int collect = 20;      // collections in one push
  unsigned int maxruntime = 120;  // longest run time of one push

 private:
  // False when one of those is missing that tell a target from others.
  bool ReadIdentity(const vorn::cRecord& rec);
  void ReadRest(const vorn::cRecord& rec);
};

}  // namespace tav
