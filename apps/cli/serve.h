#pragma once

namespace cli {

// `kit85 serve`: serves the page's folder on loopback.
int Serve(int argc, char** argv);

}  // namespace cli
