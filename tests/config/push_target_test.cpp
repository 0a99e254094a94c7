// SPDX-License-Identifier: Apache-2.0
#include <tav/config/push_target.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tests/support/captured_trace.h>
#include <tests/support/parameters.h>

using tav::cPushTarget;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

constexpr const char* kRangeError = "collection not in range from 1 to 50";

cPushTarget Full() {
  cPushTarget target;
  target.configure(0x100000001, "portal", "https", "example.net:8443", "gate", "secret", "push/in", 10, 60, true, false,
                   true);
  return target;
}

vorn::cRecord Form() {
  vorn::cRecord form;
  form.AppendUIntPar("version", 1);
  form.AppendTextPar("name", "portal");
  form.AppendUInt64Par("idx", 1);
  form.AppendTextPar("protocoll", "https");
  form.AppendTextPar("host", "example.net");
  return form;
}

vorn::cRecord FormWithout(const std::string& name) {
  const vorn::cRecord all = Form();
  vorn::cRecord form;
  for (vorn::cRecordPar par = all.First(); par.IsValid(); par = par.Next()) {
    if (par.GetName() == name) continue;
    if (par.IsText()) form.AppendTextPar(par.GetName(), par.GetText());
    if (par.IsUInt()) form.AppendUIntPar(par.GetName(), par.GetUInt());
    if (par.IsUInt64()) form.AppendUInt64Par(par.GetName(), par.GetUInt64());
  }
  return form;
}

std::string Url(const std::string& username, const std::string& password, const std::string& uri) {
  cPushTarget target;
  target.configure(1, "portal", "https", "example.net", username, password, uri, 1, 5, true, true, true);
  return target.GetURL();
}

// Every field.
std::string Dump(const cPushTarget& t) {
  return std::to_string(t.version) + "|" + t.error + "|" + std::to_string(t.idx) + (t.enabled ? " on" : " -") +
         (t.logEnabled ? " log" : " -") + (t.postEnabled ? " post|" : " -|") + t.name + "|" + t.protocoll + "|" +
         t.host + "|" + t.username + "|" + t.password + "|" + t.uri + "|" + std::to_string(t.collect) + " " +
         std::to_string(t.maxruntime);
}

}  // namespace

TEST(PushTarget, StartsWithItsDefaults) { EXPECT_EQ(Dump(cPushTarget()), "1||0 - - -|||||||20 120"); }

TEST(PushTarget, ConfigureSetsEverythingButVersionAndError) {
  cPushTarget target;
  target.version = 7;
  target.error = "old";
  EXPECT_TRUE(target.configure(0x100000001, "portal", "https", "example.net:8443", "gate", "secret", "push/in", 10, 60,
                               true, false, true));
  EXPECT_EQ(Dump(target), "1||4294967297 on - post|portal|https|example.net:8443|gate|secret|push/in|10 60");
  EXPECT_TRUE(target.configure(2, "n", "p", "h", "", "", "", 1, 3, false, true, false));
  EXPECT_EQ(Dump(target), "1||2 - log -|n|p|h||||1 3") << "a short run time is not corrected";
}

TEST(PushTarget, ConfigureTakesTheTargetsOwnTexts) {
  cPushTarget target = Full();
  EXPECT_TRUE(target.configure(1, target.host, target.name, target.protocoll, target.uri, target.username,
                               target.password, 1, 5, true, true, true));
  EXPECT_EQ(Dump(target), "1||1 on log post|example.net:8443|portal|https|push/in|gate|secret|1 5");
}

TEST(PushTarget, InitRestoresTheDefaults) {
  cPushTarget target = Full();
  target.version = 7;
  target.error = "old";
  target.Init();
  EXPECT_EQ(Dump(target), Dump(cPushTarget()));
}

TEST(PushTarget, AssignmentLeavesVersionAndErrorAlone) {
  cPushTarget source = Full(), target;
  source.version = 2;
  source.error = "missing host";
  target = source;
  EXPECT_EQ(target.version, 1u);
  EXPECT_EQ(target.error, "");
  EXPECT_EQ(Dump(target), Dump(Full())) << "and copies all else";
  target.error = "own";
  const cPushTarget& same = target;
  target = same;
  EXPECT_EQ(target.error, "own");
}

TEST(PushTarget, ACopyHasVersionAndErrorToo) {
  cPushTarget source = Full();
  source.version = 2;
  source.error = "missing host";
  const cPushTarget copy = source;
  EXPECT_EQ(Dump(copy), Dump(source));
}

// ---- validity

TEST(PushTarget, TheFirstFaultIsNamed) {
  const struct {
    const char *name, *protocoll, *host;
    unsigned int collect;
    std::string error;
  } kCases[] = {
      {"n", "p", "h", 1, ""},           {"n", "p", "h", 50, ""},           {"n", "p", "h", 0, kRangeError},
      {"n", "p", "h", 51, kRangeError}, {"n", "p", "", 0, "missing host"}, {"n", "", "", 0, "missing protocoll"},
      {"", "", "", 0, "missing name"},  {"", "p", "h", 1, "missing name"}, {"n", "p", "h", 0xFFFFFFFF, kRangeError},
  };
  for (const auto& c : kCases) {
    cPushTarget target;
    EXPECT_EQ(target.configure(1, c.name, c.protocoll, c.host, "", "", "", c.collect, 5, true, true, true),
              c.error.empty());
    EXPECT_EQ(target.error, c.error);
  }
}

TEST(PushTarget, ALaterSuccessKeepsTheErrorText) {
  cPushTarget target;
  EXPECT_FALSE(target.isValid());
  EXPECT_EQ(target.error, "missing name");
  target.name = "n";
  target.protocoll = "p";
  target.host = "h";
  EXPECT_TRUE(target.isValid());
  EXPECT_EQ(target.error, "missing name");
}

// ---- record form

TEST(PushTarget, TheRecordFormIsInItsOrderPasswordAndDoubleLIncluded) {
  EXPECT_THAT(Parameters(Full().ToRecord()),
              ElementsAre("version uint=1", "idx uint64=4294967297", "name text=portal", "protocoll text=https",
                          "username text=gate", "password text=secret", "host text=example.net:8443",
                          "uri text=push/in", "collect uint=10", "maxruntime uint=60", "enabled bool=true",
                          "log-enabled bool=false", "post-enabled bool=true"));
}

TEST(PushTarget, TheRecordFormHasEmptyTextsToo) {
  EXPECT_THAT(Parameters(cPushTarget().ToRecord()),
              ElementsAre("version uint=1", "idx uint64=0", "name text=", "protocoll text=", "username text=",
                          "password text=", "host text=", "uri text=", "collect uint=20", "maxruntime uint=120",
                          "enabled bool=false", "log-enabled bool=false", "post-enabled bool=false"));
}

TEST(PushTarget, SurvivesTheRoundTrip) {
  cPushTarget read;
  EXPECT_TRUE(read.FromRecord(Full().ToRecord()));
  EXPECT_EQ(Dump(read), Dump(Full()));
}

TEST(PushTarget, ReadsTheLeastThatIsATargetWithCorrections) {
  cPushTarget read = Full();
  read.error = "old";
  EXPECT_TRUE(read.FromRecord(Form()));
  EXPECT_EQ(Dump(read), "1||1 - - -|portal|https|example.net||||1 5");
}

TEST(PushTarget, CorrectsNoCollectionAndAShortRunTimeOnly) {
  const struct {
    unsigned int collect, maxruntime, readCollect, readMaxruntime;
    bool valid;
  } kCases[] = {
      {0, 0, 1, 5, true},   {1, 3, 1, 5, true},    {2, 4, 2, 5, true},
      {50, 5, 50, 5, true}, {51, 6, 51, 6, false}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},
  };
  for (const auto& c : kCases) {
    vorn::cRecord form = Form();
    form.AppendUIntPar("collect", c.collect);
    form.AppendUIntPar("maxruntime", c.maxruntime);
    cPushTarget read;
    EXPECT_EQ(read.FromRecord(form), c.valid) << c.collect;
    EXPECT_EQ(read.collect, c.readCollect);
    EXPECT_EQ(read.maxruntime, c.readMaxruntime);
    EXPECT_EQ(read.error, c.valid ? "" : kRangeError);
  }
}

TEST(PushTarget, WhatIsMissingIsNamedByWhatStayedEmpty) {
  const struct {
    const char *missing, *error, *fields;
  } kCases[] = {
      {"name", "missing name", "|||"},
      {"idx", "missing protocoll", "portal|||"},
      {"protocoll", "missing protocoll", "portal|||"},
      {"host", "missing host", "portal|https||"},
  };
  for (const auto& c : kCases) {
    const cCapturedTrace trace;
    vorn::cRecord form = FormWithout(c.missing);
    form.AppendUIntPar("collect", 7);
    form.AppendTextPar("username", "gate");
    cPushTarget read;
    EXPECT_FALSE(read.FromRecord(form)) << c.missing;
    EXPECT_EQ(read.error, c.error) << c.missing;
    EXPECT_EQ(read.name + "|" + read.protocoll + "|" + read.host + "|" + read.username, c.fields);
    EXPECT_EQ(read.collect, 20u) << "nothing behind it is read";
    EXPECT_THAT(trace.GetLines(), IsEmpty());
  }
}

TEST(PushTarget, WhatIsMistypedOrEmptyIsMissing) {
  for (const char* name : {"name", "protocoll", "host"}) {
    vorn::cRecord empty = Form(), mistyped = Form();
    empty.SetTextPar(name, "");
    mistyped.SetUIntPar(name, 1);
    cPushTarget read;
    EXPECT_FALSE(read.FromRecord(empty));
    EXPECT_EQ(read.error, std::string("missing ") + name);
    EXPECT_FALSE(read.FromRecord(mistyped));
    EXPECT_EQ(read.error, std::string("missing ") + name);
  }
  vorn::cRecord narrow = Form();
  narrow.SetUIntPar("idx", 1);
  cPushTarget read;
  EXPECT_FALSE(read.FromRecord(narrow)) << "the index has 64 bits";
  EXPECT_EQ(read.error, "missing protocoll");
}

TEST(PushTarget, ASingleLIsAMissingProtocol) {
  vorn::cRecord form = FormWithout("protocoll");
  form.AppendTextPar("protocol", "https");
  cPushTarget read;
  EXPECT_FALSE(read.FromRecord(form));
  EXPECT_EQ(read.error, "missing protocoll");
}

TEST(PushTarget, OtherParametersOfAnotherTypeAreReadAsEmpty) {
  vorn::cRecord form = Form();
  for (const char* name : {"username", "password", "uri", "enabled", "log-enabled", "post-enabled"})
    form.AppendUIntPar(name, 1);
  form.AppendTextPar("collect", "7");
  form.AppendUInt64Par("maxruntime", 60);
  cPushTarget read;
  EXPECT_TRUE(read.FromRecord(form));
  EXPECT_EQ(Dump(read), "1||1 - - -|portal|https|example.net||||1 5");
}

TEST(PushTarget, AnEmptyRecordIsRefusedWithoutAWord) {
  const cCapturedTrace trace;
  cPushTarget read = Full();
  EXPECT_FALSE(read.FromRecord(vorn::cRecord()));
  EXPECT_EQ(Dump(read), Dump(cPushTarget()));
  EXPECT_THAT(trace.GetLines(), IsEmpty());
}

TEST(PushTarget, RefusesAnotherVersion) {
  for (const unsigned int version : {0u, 2u}) {
    const cCapturedTrace trace;
    vorn::cRecord form = Form();
    form.SetUIntPar("version", version);
    cPushTarget read;
    EXPECT_FALSE(read.FromRecord(form));
    EXPECT_EQ(Dump(read), std::to_string(version) + "|unknown message version|0 - - -|||||||20 120");
    EXPECT_THAT(trace.GetLines(), ElementsAre("UnitTAV 2 PushTargetRecord: unknown version"));
  }
}

// ---- address and text

TEST(PushTarget, TheAddressHasCredentialsAndPathWhereThereAreSome) {
  EXPECT_EQ(Url("gate", "secret", "push/in"), "https://gate:secret@example.net/push/in");
  EXPECT_EQ(Url("gate", "", ""), "https://gate:@example.net");
  EXPECT_EQ(Url("", "", ""), "https://example.net");
  EXPECT_EQ(Url("", "secret", "in"), "https://example.net/in") << "no password without a user name";
  EXPECT_EQ(Url("a@b", "c/d", "/e f"), "https://a@b:c/d@example.net//e f") << "nothing is escaped";
  EXPECT_EQ(cPushTarget().GetURL(), "://");
}

TEST(PushTarget, TheTextHasNeitherPasswordNorUserName) {
  EXPECT_EQ(Full().ToString(), "name=portal, host=example.net:8443, uri=push/in, enable=TRUE, log=OFF, post=ON");
  EXPECT_EQ(cPushTarget().ToString(), "name=, host=, uri=, enable=FALSE, log=OFF, post=OFF");
  cPushTarget target;
  target.configure(1, "n", "p", "h", "u", "w", "", 1, 5, false, true, false);
  EXPECT_EQ(target.ToString(), "name=n, host=h, uri=, enable=FALSE, log=ON, post=OFF");
  EXPECT_THAT(Full().ToString(), Not(HasSubstr("secret")));
}
