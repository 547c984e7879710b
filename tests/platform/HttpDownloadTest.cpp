/*
 * Checks HttpDownload against local FileStub servers. A full answer over HTTP or HTTPS with the
 * stub's CA is written to the destination, with exactly two progress reports. Every failure or
 * refusal leaves an existing destination file as it was and leaves no temporary file in the
 * folder. The MaxBytes limit is checked with and without an announced length, and
 * HttpUrlSchemeHost is checked for how it parses a URL. The fixture fills both stubs with the same
 * 200 kB body, and Request builds a request that later cases then adjust.
 */
#include "platform/HttpDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/FileStub.h"
#include "support/TempFolder.h"

namespace {

// Returns the file names in the folder, sorted, so a test can prove that only the destination is
// left behind.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class HttpDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Http.Running());
    ASSERT_TRUE(Https.Running());
    ASSERT_FALSE(Https.CaFile().empty());
    // 200 kB, so that a dropped or stalled answer has sent some of it.
    Content.assign(200000, 'x');
    // Puts a letter at every 997th byte so the body is not uniform. A body with shifted, lost or
    // repeated pieces then no longer compares equal.
    for (std::size_t i = 0; i < Content.size(); i += 997) Content[i] = static_cast<char>('a' + i % 26);
    Http.Put("qrMain.zip", Content);
    Https.Put("qrMain.zip", Content);
  }

  // Plain HTTP is allowed and the test CA is set by default, so the same request works against
  // either stub. Every request writes to the same destination name.
  HttpDownloadRequest Request(const FileStub& stub, const std::string& name = "qrMain.zip") const {
    HttpDownloadRequest request;
    request.Url = stub.BaseUrl() + name;
    request.Destination = Folder.Path() + "qrMain.zip";
    request.AllowPlainHttp = true;
    request.CaFile = Https.CaFile();
    return request;
  }

  FileStub Http;
  FileStub Https{true};
  TempFolder Folder;
  std::string Content;
};

TEST_F(HttpDownloadTest, AWholeAnswerIsPublishedWithProgressOverHttpAndHttpsWithTheTestCa) {
  for (const FileStub* stub : {&Http, &Https}) {
    SCOPED_TRACE(stub->BaseUrl());
    // Removes the file from the previous pass so that each stub's download is checked from
    // scratch.
    std::filesystem::remove(Folder.Path() + "qrMain.zip");
    std::vector<HttpDownloadProgress> reports;
    HttpDownloadRequest request = Request(*stub);
    // Only the plain-HTTP stub gets the permission, so the HTTPS pass must succeed without it.
    request.AllowPlainHttp = stub == &Http;
    request.Progress = [&](const HttpDownloadProgress& p) { reports.push_back(p); };
    const HttpDownloadResult result = HttpDownload(request);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(result.Bytes, static_cast<std::int64_t>(Content.size()));
    EXPECT_EQ(ReadFileText(Folder.Path() + "qrMain.zip"), Content);
    EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"qrMain.zip"});
    // The first report knows the size; the last one has it all, and 5 s apart none between.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.front().BytesToDownload, static_cast<std::int64_t>(Content.size()));
    EXPECT_EQ(reports.back().BytesDownloaded, static_cast<std::int64_t>(Content.size()));
  }
}

// Whatever goes wrong, the final name keeps the file that was there, and no temporary stays.
TEST_F(HttpDownloadTest, AFailedOrRefusedDownloadLeavesTheFinalNameAsItWas) {
  // refused means the request was turned down before anything reached the stub. A status of 0
  // means no HTTP answer was received.
  struct Case {
    const char* name;
    std::function<void(HttpDownloadRequest&)> setUp;
    bool refused, timedOut;
    long status;
    bool tooLarge = false;
  };
  const std::vector<Case> cases = {
      {"404", [&](HttpDownloadRequest& r) { r.Url = Http.BaseUrl() + "qrUpdate.zip"; }, false, false, 404},
      {"dropped", [&](HttpDownloadRequest&) { Http.Mode("drop"); }, false, false, 200},
      {"stalled past the limit",
       [&](HttpDownloadRequest& r) {
         Http.Mode("stall");
         r.TotalTimeoutMs = 1500;
       },
       false, true, 200},
      {"plain http not allowed", [&](HttpDownloadRequest& r) { r.AllowPlainHttp = false; }, true, false, 0},
      {"https without the test CA",
       [&](HttpDownloadRequest& r) {
         // Replaces the whole request with an HTTPS one and then drops the CA, so the server's
         // certificate cannot be verified.
         r = Request(Https);
         r.CaFile.clear();
       },
       false, false, 0},
      {"not accepted",
       [&](HttpDownloadRequest& r) {
         // Accept is given the temporary file, whose name contains ".tirsel-", before it is
         // published. Returning false with a reason must discard that file.
         r.Accept = [](const std::string& path, std::string& reason) {
           EXPECT_NE(path.find(".tirsel-"), std::string::npos);
           reason = "assinatura";
           return false;
         };
       },
       false, false, 200},
      {"announced over the limit", [&](HttpDownloadRequest& r) { r.MaxBytes = 199999; }, false, false, 200, true},
      {"sent over the limit without a length",
       [&](HttpDownloadRequest& r) {
         Http.Mode("chunked");
         r.MaxBytes = 100000;
       },
       false, false, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(Folder.Path() + "qrMain.zip", "anterior");
    // The stub is shared across cases, so a mode left by an earlier case (drop, stall, chunked) is
    // reset first.
    Http.Mode("normal");
    // Counts the requests made so far; a refused download must not add any.
    const std::size_t asked = Http.Paths().size();
    HttpDownloadRequest request = Request(Http);
    c.setUp(request);
    const HttpDownloadResult result = HttpDownload(request);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.empty());
    EXPECT_EQ(result.Refused, c.refused);
    EXPECT_EQ(result.TimedOut, c.timedOut);
    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.TooLarge, c.tooLarge);
    if (c.tooLarge) {
      EXPECT_EQ(result.Error, "Arquivo excede o limite de " + std::to_string(request.MaxBytes) +
                                  " bytes para download: " + request.Url);
      // An announced length is refused before any of the body is taken.
      EXPECT_LE(result.Bytes, request.MaxBytes == 199999 ? 0 : request.MaxBytes);
    }
    if (c.refused) {
      EXPECT_EQ(Http.Paths().size(), asked);
    }
    EXPECT_EQ(ReadFileText(Folder.Path() + "qrMain.zip"), "anterior");
    EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"qrMain.zip"});
  }
}

// MaxBytes equal to the body size (200000) is accepted in both modes, so the limit includes its
// own value.
TEST_F(HttpDownloadTest, ABodyUpToTheLimitIsTakenWithOrWithoutALength) {
  for (const char* mode : {"normal", "chunked"}) {
    SCOPED_TRACE(mode);
    Http.Mode(mode);
    std::filesystem::remove(Folder.Path() + "qrMain.zip");
    HttpDownloadRequest request = Request(Http);
    request.MaxBytes = static_cast<std::int64_t>(Content.size());
    const HttpDownloadResult result = HttpDownload(request);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(ReadFileText(Folder.Path() + "qrMain.zip"), Content);
  }
}

TEST(HttpUrlSchemeHostTest, ReadsSchemeAndHostInLowerCase) {
  std::string scheme, host;
  // The scheme and host come back in lower case, with the port and path left out. A bare file name
  // has no scheme, so it is rejected.
  ASSERT_TRUE(HttpUrlSchemeHost("HTTP://Arquivos.Example.COM:8080/a/qrMain.zip", scheme, host));
  EXPECT_EQ(scheme, "http");
  EXPECT_EQ(host, "arquivos.example.com");
  EXPECT_FALSE(HttpUrlSchemeHost("qrMain.zip", scheme, host));
}

}  // namespace
