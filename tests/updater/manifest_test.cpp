/*
 * Checks how a signed release manifest is judged, from its version text to the request that
 * fetches it. Manifests are built as JSON, wrapped with their signature in a Base64 envelope, and
 * given to verify_manifest() or served from memory to updater::check(). The field tests start from
 * good_manifest() and change it before signing, so the error belongs to the change and not to the
 * signature. The order expected is envelope and Base64, then signature, then the payload as JSON,
 * then its fields.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "release_fixture.h"

namespace {

using release_fixture::KeyPair;
using updater::verify_manifest;

// Made on the first call and then shared by the tests of the process, so envelopes signed in one
// place verify in another.
const KeyPair& keys() {
    static const KeyPair k;
    return k;
}

// The version stands in the file name too, so a test that changes one alone makes the two
// disagree.
core::Json good_manifest() {
    core::Json m = core::Json::object();
    m["version"] = "3.4.3";
    m["app"] = "Pelq-Fishing-Update-v1";
    m["file"] = "SorelFishingBot-Online-3.4.3-Windows-x64.zip";
    m["size"] = 600000;
    m["sha256"] = std::string(64, 'a');
    m["notes"] = "แก้ไขการตกปลา";
    return m;
}

core::Json verify(const core::Json& manifest) {
    return verify_manifest(keys().envelope(core::dump(manifest)), keys().public_key);
}

// The message a refused manifest gives, or "" when it passed.
std::string refusal(const core::Json& manifest) {
    // Only core::UserError is turned into text; an error of another type escapes and fails the
    // test.
    try {
        verify(manifest);
        return "";
    } catch (const core::UserError& e) {
        return e.what();
    }
}

TEST(Version, AcceptsThreeGroupsOfOneToFourDigitsOnly) {
    EXPECT_EQ(updater::version("3.4.2"), (updater::Version{3, 4, 2}));
    // Leading zeros count towards the four digits but not towards the value.
    EXPECT_EQ(updater::version("0003.0.1"), (updater::Version{3, 0, 1}));
    // The limit is on digits, not bytes: each Thai digit takes three bytes in UTF-8.
    EXPECT_EQ(updater::version("๓.๔.๑๐"), (updater::Version{3, 4, 10}));  // Thai digits
    for (const char* bad : {"3.4", "3.4.2.1", "12345.0.0", "v3.4.2", "3.4.2\n", "3.4.2 ", " 3.4.2", "3..2",
                            "+3.4.2", "3.4.-2", "", "3.4.2x"}) {
        EXPECT_THROW(updater::version(bad), core::UserError) << bad;
    }
    // A JSON number is refused even though its text would look like part of a version.
    EXPECT_THROW(updater::version(core::Json(3.4)), core::UserError);
    // Groups compare as numbers; as text, "3.4.10" would sort before "3.4.9".
    EXPECT_LT(updater::version("3.4.9"), updater::version("3.4.10"));
}

TEST(VerifyManifest, GivesTheWholeManifestBackWithKeysItDoesNotKnow) {
    core::Json m = good_manifest();
    m["channel"] = "stable";
    core::Json envelope = core::Json::parse(keys().envelope(core::dump(m)));
    // Added after signing: the signature covers the payload only, so an extra envelope key does
    // not spoil it.
    envelope["comment"] = "ignored";
    const core::Json out = verify_manifest(core::dump(envelope), keys().public_key);
    EXPECT_EQ(out, m);
}

TEST(VerifyManifest, EachFieldRuleGivesItsMessageInOrder) {
    struct Case {
        const char* what;
        std::function<void(core::Json&)> change;
        std::string message;  // "" = passes
    };
    // Some changes break two rules and so fix the order: version "3.4" no longer matches the file
    // name either, yet the version message comes, and a wrong app is named before a wrong file.
    // The size limit, 314572800, is 300 * 1024 * 1024 and is itself allowed. 1.0 and true are
    // refused because the size must be a JSON integer, not just a value equal to one.
    const std::vector<Case> cases = {
        {"version refused", [](core::Json& m) { m["version"] = "3.4"; }, updater::BAD_VERSION},
        {"version a number", [](core::Json& m) { m["version"] = 3; }, updater::BAD_VERSION},
        {"app and file both wrong", [](core::Json& m) { m["app"] = "x"; m["file"] = "y"; }, updater::NOT_OURS},
        {"app not text", [](core::Json& m) { m["app"] = 1; }, updater::NOT_OURS},
        {"file of another version", [](core::Json& m) { m["file"] = "SorelFishingBot-Online-3.4.2-Windows-x64.zip"; },
         updater::BAD_FILE_NAME},
        {"size 0", [](core::Json& m) { m["size"] = 0; }, updater::BAD_SIZE},
        {"size negative", [](core::Json& m) { m["size"] = -5; }, updater::BAD_SIZE},
        {"size over the limit", [](core::Json& m) { m["size"] = 314572801; }, updater::BAD_SIZE},
        {"size a real", [](core::Json& m) { m["size"] = 1.5; }, updater::BAD_SIZE},
        {"size 1.0", [](core::Json& m) { m["size"] = 1.0; }, updater::BAD_SIZE},
        {"size true", [](core::Json& m) { m["size"] = true; }, updater::BAD_SIZE},
        {"size 1", [](core::Json& m) { m["size"] = 1; }, ""},
        {"size at the limit", [](core::Json& m) { m["size"] = 314572800; }, ""},
        {"sha256 upper case", [](core::Json& m) { m["sha256"] = std::string(64, 'A'); }, updater::BAD_SHA256},
        {"sha256 63 long", [](core::Json& m) { m["sha256"] = std::string(63, 'a'); }, updater::BAD_SHA256},
        {"sha256 65 long", [](core::Json& m) { m["sha256"] = std::string(65, 'a'); }, updater::BAD_SHA256},
        {"notes missing", [](core::Json& m) { m.erase("notes"); }, updater::BAD_NOTES},
        {"notes null", [](core::Json& m) { m["notes"] = nullptr; }, updater::BAD_NOTES},
        {"notes 4001 characters", [](core::Json& m) { m["notes"] = std::string(4001, 'n'); }, updater::BAD_NOTES},
        {"notes 4000 Thai characters", [](core::Json& m) {
             std::string t;
             // 4000 characters of three bytes each make 12000 bytes and still pass, so the limit
             // counts characters.
             for (int i = 0; i < 4000; ++i) t += "ก";
             m["notes"] = t;
         }, ""},
        {"notes empty", [](core::Json& m) { m["notes"] = ""; }, ""},
    };
    for (const Case& c : cases) {
        core::Json m = good_manifest();
        c.change(m);
        EXPECT_EQ(refusal(m), c.message) << c.what;
    }
}

TEST(VerifyManifest, MissingFieldsAndBadTypesNameTheKey) {
    // notes is not in this list because leaving it out gives BAD_NOTES, as the field rules above
    // expect.
    for (const char* key : {"version", "app", "file", "size", "sha256"}) {
        core::Json m = good_manifest();
        m.erase(key);
        try {
            verify(m);
            ADD_FAILURE() << key;
        } catch (const updater::ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    core::Json m = good_manifest();
    // Text of the wrong form gives BAD_SHA256, but a value that is not text is a ManifestError.
    m["sha256"] = 5;
    EXPECT_THROW(verify(m), updater::ManifestError);
}

TEST(VerifyManifest, EnvelopeIsCheckedBeforeTheSignatureAndTheSignatureBeforeThePayload) {
    const std::string payload = core::dump(good_manifest());
    const std::string b64 = core::base64_encode(payload);
    const std::string sig = core::base64_encode(keys().sign(payload));
    // Pairs any payload text with any signature text, unlike KeyPair::envelope(), which always
    // signs what it wraps.
    auto envelope = [](const std::string& p, const std::string& s) {
        return core::dump(core::Json{{"payload", p}, {"signature", s}});
    };
    const auto& key = keys().public_key;

    // Not strict Base64: refused as such, whatever the signature would say.
    for (const std::string& bad : {b64.substr(0, 8) + "\n" + b64.substr(8), b64.substr(0, 8) + " " + b64.substr(8),
                                   b64 + "=", "=" + b64}) {
        // The signature is right for the payload, so a decoder that skipped the newline or space
        // would let that envelope pass.
        EXPECT_THROW(verify_manifest(envelope(bad, sig), key), updater::ManifestError);
    }
    std::string unpadded = core::base64_encode("ab");  // "YWI="
    unpadded.pop_back();
    // The signature belongs to another payload, so a ManifestError here shows that decoding is
    // checked first.
    EXPECT_THROW(verify_manifest(envelope(unpadded, sig), key), updater::ManifestError);
    const std::string url_safe = core::base64_encode("\xfb\xff");  // "+/8="
    std::string dashed = url_safe;
    // Gives "-_8=", the same bytes in the URL-safe alphabet, which is not accepted.
    dashed[0] = '-';
    dashed[1] = '_';
    EXPECT_THROW(verify_manifest(envelope(dashed, sig), key), updater::ManifestError);

    // In turn: no JSON, JSON that is not an object, an envelope without its signature, and one
    // without its opening brace.
    for (const std::string& raw : {std::string("not json"), std::string("[1]"), std::string("{\"payload\": \"\"}"),
                                   envelope(b64, sig).substr(1)}) {
        EXPECT_THROW(verify_manifest(raw, key), updater::ManifestError) << raw;
    }

    // A payload that is not JSON: the signature decides which error comes.
    const std::string junk = "not a manifest";
    // Properly signed, so the check reaches the payload and fails on its JSON; in the next line
    // the signature fails first.
    EXPECT_THROW(verify_manifest(keys().envelope(junk), key), updater::ManifestError);
    EXPECT_THROW(verify_manifest(envelope(core::base64_encode(junk), sig), key), updater::InvalidSignature);

    // Tampered payload, a signature of the wrong length, another key.
    std::string tampered = payload;
    // The new text is as long as the old, and changing the first match is enough, since the
    // signature covers every byte.
    tampered.replace(tampered.find("3.4.3"), 5, "9.9.9");
    EXPECT_THROW(verify_manifest(envelope(core::base64_encode(tampered), sig), key), updater::InvalidSignature);
    EXPECT_THROW(verify_manifest(envelope(b64, core::base64_encode("short")), key), updater::InvalidSignature);
    const KeyPair other;
    EXPECT_THROW(verify_manifest(envelope(b64, sig), other.public_key), updater::InvalidSignature);
    try {
        verify_manifest(envelope(b64, sig), other.public_key);
    } catch (const updater::InvalidSignature& e) {
        // The error carries no text of its own, so a caller has to tell it by its type.
        EXPECT_STREQ(e.what(), "");
    }
}

TEST(Check, AsksTheManifestRouteAndReadsAtMostOneByteOverTheLimit) {
    release_fixture::MemoryHttps https;
    const std::string good = keys().envelope(core::dump(good_manifest()));
    auto padded = [&](std::size_t total) {
        std::string s = good;
        // Goes in before the closing brace. The key, its punctuation and the last quote take 11
        // bytes, so total must be at least good.size() + 11 or the count of p's wraps round.
        s.insert(s.size() - 1, ", \"pad\": \"" + std::string(total - good.size() - 11, 'p') + "\"");
        EXPECT_EQ(s.size(), total);
        return s;
    };

    https.body = padded(32768);
    EXPECT_EQ(updater::check(https, "https://127.0.0.1:8443", keys().public_key)["version"], "3.4.3");
    ASSERT_EQ(https.requests.size(), 1u);
    EXPECT_EQ(https.requests[0].url, "https://127.0.0.1:8443/downloads/latest.json");
    EXPECT_EQ(https.requests[0].method, "GET");
    EXPECT_EQ(https.requests[0].timeout_seconds, 15.0);

    // Spaces after the JSON would not stop it from parsing, so only the size limit can refuse this
    // answer.
    https.body = padded(32769) + std::string(1 << 20, ' ');
    // Small pieces make the bound below tight: 33 of them, 33000 bytes, are the first to pass the
    // limit, while pieces of 16384 would overshoot to 49152.
    https.piece = 1000;
    try {
        updater::check(https, "https://127.0.0.1:8443", keys().public_key);
        ADD_FAILURE();
    } catch (const core::UserError& e) {
        EXPECT_STREQ(e.what(), updater::MANIFEST_TOO_LARGE);
    }
    EXPECT_LE(https.delivered, 32769u + 1000u);

    // The body is still the oversized one, but the client hands over none of it for these
    // statuses, so the error is about the status. A redirect counts as an error like the others.
    for (int status : {302, 404, 500}) {
        https.status = status;
        try {
            updater::check(https, "https://127.0.0.1:8443", keys().public_key);
            ADD_FAILURE() << status;
        } catch (const updater::HttpError& e) {
            EXPECT_EQ(e.status, status);
            EXPECT_NE(std::string(e.what()).find(std::to_string(status)), std::string::npos);
        }
    }
}

}  // namespace
