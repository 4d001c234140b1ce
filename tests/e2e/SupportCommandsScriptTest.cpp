#include "RunIrvo.h"

namespace irvo {

namespace {

    // The desk joins, says hello and asks for diagnostics; the user reads the
    // message and agrees to send the package, which reaches the service.
    TEST(SupportCommandsScript, AMessageThenADiagnosticsPackageWithConsent)
    {
        test::TempHome dir;
        const auto out = dir.path() / "out";
        std::filesystem::create_directories(out);
        const std::string text = "Merhaba! Ses ayarlarına bakıyorum.";
        auto run = test::runScript(
            dir,
            "wait 0.5\n"
            "sim support accept K7Q2MX\n"
            "support join K7Q2MX\n"
            "wait 1.5\n"
            "sim support command \"{\\\"id\\\":1,\\\"kind\\\":\\\"message\\\",\\\"payload\\\":{\\\"text\\\":\\\""
                + text
                + "\\\"}}\"\n"
                  // Two requests over real HTTPS before the message shows: a
                  // sanitizer build needs more than two seconds for them.
                  "wait 5\n"
                  "expect text \"Irvo Destek'ten mesaj\"\n"
                  "expect text \""
                + text + "\"\n" + "screenshot " + (out / "message.png").string()
                + " 0\n"
                  "key return\n"
                  "wait 0.5\n"
                  "sim support command {\"id\":2,\"kind\":\"diagnostics\"}\n"
                  "wait 2\n"
                  "expect text \"Irvo Destek bir tanılama paketi istiyor\"\n"
                  "key return\n"
                  "wait 3\n"
                  "sim support requests "
                + (out / "requests.json").string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GT(test::pngSize(out / "message.png").first, 0u);

        const auto requests = test::readJson(out / "requests.json");
        std::vector<base::Json> acks;
        const base::Json* upload = nullptr;
        for (const auto& request : requests) {
            if (request["action"] == "upload")
                upload = &request;
            if (request["action"] == "sync")
                for (const auto& ack : request["acks"])
                    acks.push_back(ack);
        }
        ASSERT_TRUE(upload) << requests.dump();
        EXPECT_EQ((*upload)["command"], 2);
        EXPECT_EQ((*upload)["kind"], "diagnostics");
        EXPECT_EQ((*upload)["data"].size(), 11u) << "the whole package";
        // The stand-in's record holds each object with its keys sorted.
        EXPECT_EQ(base::Json(acks), base::Json::parse(R"([{"id":1,"result":"Gösterildi","status":"done"},
            {"id":2,"result":"","status":"running"},{"id":2,"result":"Paket alındı","status":"done"}])"));
    }

} // namespace

} // namespace irvo
