// A loopback update server for the window's screenshots: serves a manifest file as latest.json, writes
// the certificate to trust to <folder>/ca.pem, prints its address and serves until it is ended.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "https_test_server.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "użycie: update-screen-server MANIFEST.json FOLDER\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "nie można odczytać " << argv[1] << "\n";
    return 1;
  }
  test_https::TestCa ca("Terravid zrzuty ekranu");
  ca.write(std::filesystem::path(argv[2]) / "ca.pem");
  test_https::HttpsTestServer server(ca.issue("127.0.0.1"));
  server.serve("/Terravid/latest.json", test_https::Reply(manifest));
  std::cout << server.base_url() << std::endl;
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}
