// A loopback update server for the window's screenshots: serves a manifest file as latest.json, with
// every "{base}" in it replaced by the server's address, and a slow installer of 1.5 MB whose first
// 512 KiB come at once; writes the certificate to trust to <folder>/ca.pem, prints its address and
// serves until it is ended.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/https_test_server.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "użycie: update-screen-server MANIFEST.json FOLDER\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "nie można odczytać " << argv[1] << "\n";
    return 1;
  }
  test_https::TestCa ca("Terravid zrzuty ekranu");
  ca.write(std::filesystem::path(argv[2]) / "ca.pem");
  test_https::HttpsTestServer server(ca.issue("127.0.0.1"));
  const std::string base = server.base_url();
  for (std::size_t at = manifest.find("{base}"); at != std::string::npos; at = manifest.find("{base}", at))
    manifest.replace(at, 6, base);
  server.serve("/Terravid/latest.json", test_https::Reply(manifest));
  test_https::Reply installer(std::string(3 * 512 * 1024, 'x'));
  installer.drip_from = 512 * 1024;
  installer.drip = std::chrono::seconds(10);
  server.serve("/Terravid/Terravid-Setup-v1.8.0.exe", installer);
  std::cout << base << std::endl;
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}
