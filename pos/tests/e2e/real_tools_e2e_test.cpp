// pos with the real outside programs: zint draws the barcode image, curl
// sends the low-stock e-mail over HTTPS (to a server of this test's own).
#include "json_value.h"
#include "loopback_https_server.h"
#include "pos_process.h"

#include <png.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

struct GrayImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> pixels;
};

// The whole picture, or nothing while the file is missing or still being written.
std::optional<GrayImage> readPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_GRAY;
    GrayImage gray;
    gray.width = image.width;
    gray.height = image.height;
    gray.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, gray.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return gray;
}

// Widths of the bars and spaces of one row, in modules (the narrowest run
// is one module), from the first dark pixel to the last.
std::vector<int> moduleRuns(const GrayImage& image, unsigned row)
{
    const unsigned char* line = &image.pixels[static_cast<size_t>(row) * image.width];
    unsigned first = 0, last = image.width;
    while (first < image.width && line[first] >= 128)
        ++first;
    while (last > first && line[last - 1] >= 128)
        --last;
    std::vector<int> runs;
    for (unsigned x = first; x < last;) {
        unsigned start = x;
        bool dark = line[x] < 128;
        while (x < last && (line[x] < 128) == dark)
            ++x;
        runs.push_back(static_cast<int>(x - start));
    }
    if (runs.empty())
        return runs;
    int module = *std::min_element(runs.begin(), runs.end());
    for (int& r : runs) {
        if (r % module != 0)
            return {};
        r /= module;
    }
    return runs;
}

TEST_F(PosProcessTest, RealZintWritesACode128ImageNamedAfterTheBarcode)
{
    allowSystemTools();
    writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
    const std::string barcode = "AB123-x";
    PosResult run = runPos(typed({"1", "orvapharmacy", "orva123", "1", barcode, "Test Item", "1", "1", "11", "3"}));
    EXPECT_EQ(run.status, 0);
    const std::string image = home() + "/ORVA PROJECT/barcodes/" + barcode + ".png";
    EXPECT_TRUE(inOrder(run.out, {"\xE2\x9C\x85 Barcode generated: " + image + "\n"}));

    // zint runs on its own after pos has gone on: wait for a whole picture.
    std::optional<GrayImage> picture;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(picture = readPng(image)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(picture) << "no readable PNG at " << image;
    EXPECT_EQ(readFile(image).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    ASSERT_GT(picture->height, 10u);

    // Code 128: one of the three start characters, 11 modules for each
    // character after it (data and check), and the 13-module stop pattern
    // 2331112; at least the 7 data characters and the check character.
    std::vector<int> runs = moduleRuns(*picture, picture->height / 4);
    ASSERT_GE(runs.size(), 13u);
    const std::vector<int> start(runs.begin(), runs.begin() + 6);
    const std::vector<std::vector<int>> starts{{2, 1, 1, 4, 1, 2}, {2, 1, 1, 2, 1, 4}, {2, 1, 1, 2, 3, 2}};
    EXPECT_NE(std::find(starts.begin(), starts.end(), start), starts.end()) << ::testing::PrintToString(runs);
    EXPECT_EQ(std::vector<int>(runs.end() - 7, runs.end()), (std::vector<int>{2, 3, 3, 1, 1, 1, 2}));
    int modules = 0;
    for (int r : runs)
        modules += r;
    EXPECT_EQ((modules - 13) % 11, 0);
    EXPECT_GE(modules, 11 * (1 + static_cast<int>(barcode.size()) + 1) + 13);
}

TEST_F(PosProcessTest, RealCurlPostsTheLowStockEmailOverHttpsIgnoringItsOwnConfiguration)
{
    const std::string certificate = home() + "/../cert.pem";
    const std::string key = home() + "/../key.pem";
    ASSERT_TRUE(makeSelfSignedCertificate("mail-api.example.com", certificate, key));
    LoopbackHttpsServer server;
    ASSERT_TRUE(server.start(certificate, key, "{\"messageId\":\"<loopback-1>\"}")) << server.error();

    // The fixed host name reaches the loopback server; the request itself is
    // the program's own. A -q stays first, where curl heeds it.
    const std::string route = "--connect-to mail-api.example.com:443:127.0.0.1:" + std::to_string(server.port()) +
                              " --cacert '" + certificate + "'";
    writeTool("curl", "#!/bin/sh\nif [ \"$1\" = -q ]; then shift; set -- -q " + route + " \"$@\"\n"
                      "else set -- " + route + " \"$@\"; fi\nexec /usr/bin/curl \"$@\"\n");
    // curl's own configuration file, as a user of the store's account could
    // write it: it would send the request, key and all, to another server.
    LoopbackHttpsServer elsewhere;
    ASSERT_TRUE(elsewhere.start(certificate, key, "{}")) << elsewhere.error();
    writeFile(home() + "/.curlrc", "connect-to = mail-api.example.com:443:127.0.0.1:" +
                                       std::to_string(elsewhere.port()) + "\nheader = \"X-Curlrc: read\"\n");
    setenv("CURL_HOME", home().c_str(), 1); // where curl looks first
    struct Unset {
        ~Unset() { unsetenv("CURL_HOME"); }
    } unset;
    installRecordingTools({"lp"});
    configureMail();
    writeWorkFile("cashiers.txt", "ana,secret\n");
    writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
    writeWorkFile("products.txt", "P1,Cough Syrup,5.00,4\n");

    PosResult run = runPos(typed({"2", "ana", "secret", "1", "P1", "1", "3", "3"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"\n\xF0\x9F\x93\xA7 Sending low-stock email for Cough Syrup...\n",
                                  "{\"messageId\":\"<loopback-1>\"}"}))
        << "the service's answer is shown; errors: " << run.err;

    std::optional<HttpRequest> request = server.waitForRequest(5s);
    ASSERT_TRUE(request) << run.err;
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->target, "/v3/smtp/email");
    EXPECT_EQ(request->header("Host"), (std::vector<std::string>{"mail-api.example.com"}));
    EXPECT_EQ(request->header("api-key"), (std::vector<std::string>{texts::apiKey}));
    EXPECT_EQ(request->header("Content-Type"), (std::vector<std::string>{"application/json"}));
    EXPECT_TRUE(request->header("X-Curlrc").empty()) << "curl read its own configuration";
    EXPECT_FALSE(elsewhere.waitForRequest(0ms)) << "the request went where .curlrc sent it";

    std::optional<JsonValue> body = parseJson(request->body);
    ASSERT_TRUE(body) << request->body;
    const JsonValue& b = *body;
    EXPECT_EQ(b["sender"]["email"].text, "store@orva-pharmacy.example.com");
    EXPECT_EQ(b["sender"]["name"].text, "ORVA PHARMACY");
    ASSERT_EQ(b["to"].items.size(), 1u);
    EXPECT_EQ(b["to"][0]["email"].text, "supplier@example.com");
    EXPECT_EQ(b["to"][0]["name"].text, "Supplier");
    EXPECT_EQ(b["subject"].text, "Orva Pharmacy Stock Alert");
    EXPECT_EQ(b["htmlContent"].text,
              "<h1>Low Stock Alert</h1><p>Product <b>Cough Syrup</b> is almost out of stock. Current quantity: 3</p>");
}

} // namespace
