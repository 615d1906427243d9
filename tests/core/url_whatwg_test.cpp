#include "zoret/url/whatwg.hpp"

#include <gtest/gtest.h>
#include <unicode/uversion.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

using zoret::url::parse_host;
using zoret::url::parse_url;
using zoret::url::ParsedUrl;
using zoret::url::serialize;
using zoret::url::UrlFailure;

// Each input lives in a heap block of exactly its size, so reading one byte past
// the end is an AddressSanitizer report rather than a silent pass.
class HeapInput {
 public:
  explicit HeapInput(std::string_view text)
      : size_(text.size()), data_(std::make_unique_for_overwrite<char[]>(text.size())) {
    if (size_ != 0) std::memcpy(data_.get(), text.data(), size_);
  }
  [[nodiscard]] std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

zoret::url::UrlResult<ParsedUrl> parse_exact(std::string_view text) {
  HeapInput input(text);
  return parse_url(input.view());
}

std::optional<nlohmann::json> load_vectors(const char* name) {
  std::ifstream file(std::string(ZORET_TESTDATA_DIR) + "/wpt/" + name);
  if (!file) return std::nullopt;
  return nlohmann::json::parse(file);
}

std::string describe_result(const zoret::url::UrlResult<ParsedUrl>& r) {
  if (!r) return "failure: " + std::string(zoret::url::describe(r.error()));
  return serialize(*r);
}

// The WPT getters, computed from our record.
std::map<std::string, std::string> wpt_fields(const ParsedUrl& url) {
  std::string hostname = url.host.value_or("");
  std::string port = url.port ? std::to_string(*url.port) : "";
  return {
      {"href", serialize(url)},
      {"protocol", url.scheme + ":"},
      {"username", url.username},
      {"password", url.password},
      {"hostname", hostname},
      {"port", port},
      {"host", port.empty() ? hostname : hostname + ":" + port},
      {"pathname", url.path},
      {"search", url.query && !url.query->empty() ? "?" + *url.query : ""},
      {"hash", url.fragment && !url.fragment->empty() ? "#" + *url.fragment : ""},
  };
}

TEST(ParseUrlConformance, WptVectorsWithoutBase) {
  auto vectors = load_vectors("urltestdata.json");
  if (!vectors) GTEST_SKIP() << "WPT vectors not present";

  int total = 0, failures = 0, passed = 0;
  for (const auto& entry : *vectors) {
    if (!entry.is_object() || (entry.contains("base") && !entry["base"].is_null())) continue;
    ++total;
    const std::string input = entry["input"];
    const auto result = parse_exact(input);
    if (entry.value("failure", false)) {
      ++failures;
      EXPECT_FALSE(result) << "input " << nlohmann::json(input) << " parsed as "
                           << describe_result(result);
      if (!result) ++passed;
      continue;
    }
    if (!result) {
      ADD_FAILURE() << "input " << nlohmann::json(input) << " gave "
                    << describe_result(result);
      continue;
    }
    bool ok = true;
    for (const auto& [field, actual] : wpt_fields(*result)) {
      if (!entry.contains(field)) continue;
      const std::string expected = entry[field];
      if (actual != expected) {
        ok = false;
        ADD_FAILURE() << "input " << nlohmann::json(input) << ": " << field << " is "
                      << nlohmann::json(actual) << ", expected " << nlohmann::json(expected);
      }
    }
    if (ok) ++passed;
  }
  std::cout << "[ WPT      ] " << total << " entries without base, " << failures
            << " expected failures, " << passed << " passed\n";
  EXPECT_EQ(passed, total);
}

// Serialising a parsed URL and parsing that again must be a fixed point; the
// "/." prefix and the encoded space before a query exist for exactly this.
TEST(ParseUrlConformance, SerialisationReparsesToSameUrl) {
  auto vectors = load_vectors("urltestdata.json");
  if (!vectors) GTEST_SKIP() << "WPT vectors not present";
  for (const auto& entry : *vectors) {
    if (!entry.is_object() || (entry.contains("base") && !entry["base"].is_null())) continue;
    const auto first = parse_exact(entry["input"].get<std::string>());
    if (!first) continue;
    const std::string href = serialize(*first);
    const auto second = parse_exact(href);
    ASSERT_TRUE(second) << href;
    EXPECT_EQ(*second, *first) << href << " re-serialised as " << serialize(*second);
  }
}

// Vectors that need UTS #46 15.1 (the ß/ẞ mapping change and the newly ignored
// code points); ICU 74 is the first release with it.
const std::map<std::string, std::string>& icu_predates_uts46_15_1() {
  static const std::map<std::string, std::string> known = {
#if U_ICU_VERSION_MAJOR_NUM < 74
      {"look\u180eout.net", "ICU 72 predates UTS #46 15.1"},
      {"look\u206bout.net", "ICU 72 predates UTS #46 15.1"},
      {"\u1e9e.com", "ICU 72 predates UTS #46 15.1"},
      {"\u1e9e.foo.com", "ICU 72 predates UTS #46 15.1"},
      {"\u04c0.com", "ICU 72 predates UTS #46 15.1"},
      {"\u2183.com", "ICU 72 predates UTS #46 15.1"},
      {"\U0002f868.com", "ICU 72 predates UTS #46 15.1"},
#endif
  };
  return known;
}

TEST(ParseHostConformance, WptToAscii) {
  auto vectors = load_vectors("toascii.json");
  if (!vectors) GTEST_SKIP() << "WPT vectors not present";
  int total = 0, passed = 0, differing = 0;
  for (const auto& entry : *vectors) {
    if (!entry.is_object()) continue;
    ++total;
    const std::string input = entry["input"];
    HeapInput heap(input);
    const auto result = parse_host(heap.view(), false);
    const std::string got = result ? *result : "(failure)";
    const std::string want =
        entry["output"].is_null() ? "(failure)" : entry["output"].get<std::string>();
    auto known = icu_predates_uts46_15_1().find(input);
    if (known != icu_predates_uts46_15_1().end()) {
      ++differing;
      EXPECT_NE(got, want) << nlohmann::json(input) << " listed as \"" << known->second
                           << "\" now passes; drop it from the list";
      continue;
    }
    EXPECT_EQ(got, want) << "input " << nlohmann::json(input);
    if (got == want) ++passed;
  }
  std::cout << "[ WPT      ] " << total << " toascii vectors, " << passed << " passed, "
            << differing << " known to differ with ICU " << U_ICU_VERSION_MAJOR_NUM << "\n";
}

TEST(ParseUrl, FailureKinds) {
  struct Row {
    const char* input;
    UrlFailure expected;
  };
  const std::vector<Row> rows = {
      {"", UrlFailure::RelativeUrlWithoutBase},
      {"  \t ", UrlFailure::RelativeUrlWithoutBase},
      {"blog/post", UrlFailure::RelativeUrlWithoutBase},
      {"//example.com/x", UrlFailure::RelativeUrlWithoutBase},
      {"1http://a/", UrlFailure::RelativeUrlWithoutBase},
      {"ht tp://a/", UrlFailure::RelativeUrlWithoutBase},
      {"http://", UrlFailure::EmptyHost},
      {"https:///?x", UrlFailure::EmptyHost},
      {"http://user@/x", UrlFailure::EmptyHost},
      {"sc://user@/x", UrlFailure::EmptyHost},
      {"https://:443/", UrlFailure::EmptyHost},
      {"sc://:1/", UrlFailure::EmptyHost},
      {"http://\u00ad/", UrlFailure::EmptyHost},
      {"file://%C2%AD/", UrlFailure::EmptyHost},
      {"http://a b/", UrlFailure::InvalidDomainCharacter},
      {"http://a%25b/", UrlFailure::InvalidDomainCharacter},
      {"http://a%00b/", UrlFailure::InvalidDomainCharacter},
      {"http://www.lookout.net\u2a7480/", UrlFailure::InvalidDomainCharacter},
      {"sc://a<b/", UrlFailure::InvalidDomainCharacter},
      {"file://a:1/", UrlFailure::InvalidDomainCharacter},
      {"http://xn--a.\u00df/", UrlFailure::InvalidInternationalDomainName},
      {"http://\u200d.example/", UrlFailure::InvalidInternationalDomainName},
      {"http://%ff.com/", UrlFailure::InvalidInternationalDomainName},
      {"http://1.2.3.256/", UrlFailure::InvalidIpv4Address},
      {"http://256.1.1/", UrlFailure::InvalidIpv4Address},
      {"http://1.2.3.4.5/", UrlFailure::InvalidIpv4Address},
      {"http://0x100000000/", UrlFailure::InvalidIpv4Address},
      {"http://999999999999999999999999/", UrlFailure::InvalidIpv4Address},
      {"http://a.09/", UrlFailure::InvalidIpv4Address},
      {"http://[::1/", UrlFailure::InvalidIpv6Address},
      {"http://[1:2:3:4:5:6:7:8:9]/", UrlFailure::InvalidIpv6Address},
      {"http://[1::2::3]/", UrlFailure::InvalidIpv6Address},
      {"http://[::1.2.3.04]/", UrlFailure::InvalidIpv6Address},
      {"sc://[x]/", UrlFailure::InvalidIpv6Address},
      {"http://a:65536/", UrlFailure::InvalidPortNumber},
      {"http://a:8x/", UrlFailure::InvalidPortNumber},
      {"http://a:99999999999999999999999/", UrlFailure::InvalidPortNumber},
      {"sc://a:-1/", UrlFailure::InvalidPortNumber},
  };
  for (const auto& row : rows) {
    const auto result = parse_exact(row.input);
    ASSERT_FALSE(result) << row.input << " parsed as " << serialize(*result);
    EXPECT_EQ(zoret::url::describe(result.error()), zoret::url::describe(row.expected))
        << nlohmann::json(row.input);
  }
}

#if defined(__linux__)
// URLs are limited to 4 GiB, and longer input is refused before any of it is
// read: the pages are reserved but never touched.
TEST(ParseUrl, RefusesInputBeyondFourGiB) {
  const std::size_t size = (std::size_t{1} << 32) + 1;
  void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
  const auto result = parse_url({static_cast<const char*>(pages), size});
  munmap(pages, size);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), UrlFailure::Overflow);
}
#endif

TEST(ParseUrl, DescribesFailuresExactly) {
  const std::vector<std::pair<UrlFailure, std::string_view>> rows = {
      {UrlFailure::EmptyHost, "empty host"},
      {UrlFailure::InvalidInternationalDomainName, "invalid international domain name"},
      {UrlFailure::InvalidPortNumber, "invalid port number"},
      {UrlFailure::InvalidIpv4Address, "invalid IPv4 address"},
      {UrlFailure::InvalidIpv6Address, "invalid IPv6 address"},
      {UrlFailure::InvalidDomainCharacter, "invalid domain character"},
      {UrlFailure::RelativeUrlWithoutBase, "relative URL without a base"},
      {UrlFailure::Overflow, "URLs more than 4 GB are not supported"},
  };
  for (const auto& [failure, text] : rows) EXPECT_EQ(zoret::url::describe(failure), text);
}

TEST(ParseUrl, Serialisations) {
  struct Row {
    const char* input;
    const char* href;
  };
  const std::vector<Row> rows = {
      // Stripping and tab/newline removal, which takes the copying path.
      {" \x01 HT\tTP://EXA\nMPLE.com:80/a/./b/../c?x y#z \x1f", "http://example.com/a/c?x%20y#z"},
      {"https://example.com/blog/post?id=7", "https://example.com/blog/post?id=7"},
      {"wss://h:443/", "wss://h/"},
      {"ws://h:443/", "ws://h:443/"},
      {"sc://h:0080/", "sc://h:80/"},
      {"http://a:b:c@d:e@host/", "http://a:b%3Ac%40d%3Ae@host/"},
      {"http://@host/", "http://host/"},
      {"http:\\\\host\\a\\b", "http://host/a/b"},
      {"sc:\\\\host\\a", "sc:\\\\host\\a"},
      // ASCII hosts are only lower-cased, even with labels that are not Punycode.
      {"http://XN--A.example/", "http://xn--a.example/"},
      {"http://B%C3%BCcher.de/", "http://xn--bcher-kva.de/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://0300.0250.0.1./", "http://192.168.0.1/"},
      {"http://[0:0:0:0:1:0:0:0]/", "http://[::1:0:0:0]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
      {"sc://%41%zz/", "sc://%41%zz/"},
      {"sc://\u00fc/", "sc://%C3%BC/"},
      // Dot segments, encoded or not, and the drive letter that ".." cannot remove.
      {"http://h/a/%2E%2e/b/.%2e/c/%2e", "http://h/c/"},
      {"file://localhost/C|/x/../../..", "file:///C:/"},
      {"file:c:\\dir\\f", "file:///c:/dir/f"},
      {"file://C:/x", "file:///C:/x"},
      {"file://HOST/x", "file://host/x"},
      {"sc:/.//p", "sc:/.//p"},
      {"sc:opaque  ?q", "sc:opaque %20?q"},
      {"sc:a\x7f\u00e9 b#f", "sc:a%7F%C3%A9 b#f"},
      {"http://h/'^`{}|?'\"#`", "http://h/'%5E%60%7B%7D|?%27%22#%60"},
      {"sc://h/?'", "sc://h/?'"},
  };
  for (const auto& row : rows) {
    const auto result = parse_exact(row.input);
    EXPECT_EQ(describe_result(result), row.href) << nlohmann::json(row.input);
  }
}

TEST(ParseUrl, EmptyAndAbsentComponentsDiffer) {
  const auto with = parse_exact("sc://h?#");
  ASSERT_TRUE(with);
  EXPECT_EQ(with->query, "");
  EXPECT_EQ(with->fragment, "");
  EXPECT_EQ(with->path, "");
  const auto without = parse_exact("sc:x");
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->host);
  EXPECT_FALSE(without->query);
  EXPECT_FALSE(without->fragment);
  EXPECT_TRUE(without->has_opaque_path);
}

TEST(ParseHost, OpaqueAndSpecialHostsDiffer) {
  struct Row {
    const char* input;
    bool is_opaque;
    const char* expected;  // nullptr for failure
  };
  const std::vector<Row> rows = {
      {"", true, ""},
      {"", false, nullptr},
      {"A%2E", true, "A%2E"},
      {"A%2E", false, "a."},
      {"a%b", true, "a%b"},
      {"a%b", false, nullptr},
      {"[::]", true, "[::]"},
      {"1.2.3.4", true, "1.2.3.4"},
      {"1.0x2.3.4", false, "1.2.3.4"},
      {"\u00df", true, "%C3%9F"},
      {"\u00df", false, "xn--zca"},
  };
  for (const auto& row : rows) {
    HeapInput heap(row.input);
    const auto result = parse_host(heap.view(), row.is_opaque);
    if (row.expected == nullptr) {
      EXPECT_FALSE(result) << row.input;
    } else {
      ASSERT_TRUE(result) << row.input;
      EXPECT_EQ(*result, row.expected);
    }
  }
}

}  // namespace
