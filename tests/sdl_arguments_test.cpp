// The window's command-line option: which scaling it picks, what it leaves
// for the program, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/arguments.h"

namespace {

using pc::output::Scaling;

TEST(WindowArguments, Table) {
  struct Case {
    std::vector<std::string> arguments;  // after the program's name
    Scaling scaling;
    std::vector<std::string> program;  // what the program gets after its name
    bool error;
  };
  const Case cases[] = {
      {{}, Scaling::sharp, {}, false},
      {{"g"}, Scaling::sharp, {"g"}, false},
      {{"--scaling=whole"}, Scaling::whole, {}, false},
      {{"--scaling", "smooth", "g"}, Scaling::smooth, {"g"}, false},
      {{"--scaling=whole", "-g"}, Scaling::whole, {"-g"}, false},
      {{"x", "--scaling=sharp", "y"}, Scaling::sharp, {"x", "y"}, false},
      {{"--scaling=smooth", "--scaling=whole"}, Scaling::whole, {}, false},
      {{"--scaling=blurry"}, Scaling::sharp, {}, true},
      {{"--scaling="}, Scaling::sharp, {}, true},
      {{"--scaling"}, Scaling::sharp, {}, true},
      {{"--scalingwhole"}, Scaling::sharp, {"--scalingwhole"}, false},
      {{"--help"}, Scaling::sharp, {"--help"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> strings = {"vortalis"};
    strings.insert(strings.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    const pc::sdl::WindowArguments got =
        pc::sdl::take_window_arguments(int(argv.size()), argv.data());
    std::string what;
    for (const std::string& a : c.arguments) what += a + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(!got.error.empty(), c.error) << got.error;
    if (c.error) continue;
    EXPECT_EQ(got.scaling, c.scaling);
    ASSERT_EQ(got.program.size(), c.program.size() + 2);
    EXPECT_STREQ(got.program.front(), "vortalis");
    for (size_t i = 0; i < c.program.size(); ++i) EXPECT_EQ(got.program[i + 1], c.program[i]);
    EXPECT_EQ(got.program.back(), nullptr);
  }
}

}  // namespace
