// The smart-link component: its fields, its files (read back whole, accepted by the desktop's
// validator and started by the desktop's launcher, refused whole when damaged) and its registry
// keys.
#include "components/smart_link.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "components/smart_link_file.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "support/echo_record.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/smart_link.h"

namespace {

// Every field of a link, as the getters give them.
struct LinkFields {
  std::string name, description, help_text, working_directory, arguments, icon_path;
  DWORD flags = 0, hot_key = 0, show_command = 0;
  int icon_index = 0;
  std::vector<std::pair<std::string, DWORD>> targets;  // command line, ordinal

  bool operator==(const LinkFields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LinkFields& f) {
  out << "{" << f.name << "|" << f.description << "|" << f.help_text << "|" << f.working_directory << "|"
      << f.arguments << "|" << f.icon_path << "," << f.icon_index << "|" << f.flags << "|" << f.hot_key << "|"
      << f.show_command << "|";
  for (const auto& [line, ordinal] : f.targets) out << line << "@" << ordinal << ";";
  return out << "}";
}

// A smart-link object made through the component runtime, with its other two interfaces.
class SmartLinkTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(components::RegisterSmartLinkClass(), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    link_ = Create();
    ASSERT_NE(link_, nullptr);
    ASSERT_EQ(link_->QueryInterface(IID_ISmartLinkRegistration, reinterpret_cast<void**>(&registration_)), S_OK);
    ASSERT_EQ(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)), S_OK);
  }
  void TearDown() override {
    if (registration_) registration_->Release();
    if (file_) file_->Release();
    if (link_) {
      EXPECT_EQ(link_->Release(), 0u);
    }
    CoUninitialize();
  }

  static ISmartLink* Create() {
    ISmartLink* link = nullptr;
    CoCreateInstance(CLSID_SmartLink, nullptr, CLSCTX_INPROC_SERVER, IID_ISmartLink, reinterpret_cast<void**>(&link));
    return link;
  }
  static HRESULT Load(ISmartLink* link, const std::string& path) {
    IPersistFile* file = nullptr;
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    const HRESULT result = file->Load(platform::AnsiToWide(path).c_str(), STGM_READ);
    file->Release();
    return result;
  }
  HRESULT Save(const std::string& path) { return file_->Save(platform::AnsiToWide(path).c_str(), TRUE); }

  template <class Getter>
  static std::string Text(ISmartLink* link, Getter getter) {
    char buffer[260] = "unchanged";
    EXPECT_EQ((link->*getter)(buffer, 260), S_OK);
    return buffer;
  }
  static LinkFields Fields(ISmartLink* link) {
    LinkFields f;
    f.name = Text(link, &ISmartLink::GetName);
    f.description = Text(link, &ISmartLink::GetDescription);
    f.help_text = Text(link, &ISmartLink::GetHelpText);
    f.working_directory = Text(link, &ISmartLink::GetWorkingDirectory);
    f.arguments = Text(link, &ISmartLink::GetArguments);
    char icon[260] = {};
    EXPECT_EQ(link->GetIconLocation(icon, 260, &f.icon_index), S_OK);
    f.icon_path = icon;
    EXPECT_EQ(link->GetFlags(&f.flags), S_OK);
    EXPECT_EQ(link->GetHotKey(&f.hot_key), S_OK);
    EXPECT_EQ(link->GetShowCmd(&f.show_command), S_OK);
    DWORD count = 0;
    EXPECT_EQ(link->GetTargetCount(&count), S_OK);
    for (DWORD i = 0; i < count; ++i) {
      char line[260] = {};
      DWORD ordinal = 0;
      EXPECT_EQ(link->GetTarget(i, line, 260), S_OK);
      EXPECT_EQ(link->GetTargetOrdinal(i, &ordinal), S_OK);
      f.targets.emplace_back(line, ordinal);
    }
    return f;
  }
  // Sets every field of `link` to `f`.
  static void SetFields(ISmartLink* link, const LinkFields& f) {
    ASSERT_EQ(link->SetName(f.name.c_str()), S_OK);
    ASSERT_EQ(link->SetDescription(f.description.c_str()), S_OK);
    ASSERT_EQ(link->SetHelpText(f.help_text.c_str()), S_OK);
    ASSERT_EQ(link->SetWorkingDirectory(f.working_directory.c_str()), S_OK);
    ASSERT_EQ(link->SetArguments(f.arguments.c_str()), S_OK);
    ASSERT_EQ(link->SetIconLocation(f.icon_path.c_str(), f.icon_index), S_OK);
    ASSERT_EQ(link->SetFlags(f.flags), S_OK);
    ASSERT_EQ(link->SetHotKey(f.hot_key), S_OK);
    ASSERT_EQ(link->SetShowCmd(f.show_command), S_OK);
    ASSERT_EQ(link->ClearTargets(), S_OK);
    for (DWORD i = 0; i < f.targets.size(); ++i) {
      ASSERT_EQ(link->AddTarget(f.targets[i].first.c_str()), S_OK);
      ASSERT_EQ(link->SetTargetOrdinal(i, f.targets[i].second), S_OK);
    }
  }

  // The link of the round trips: every field, with the characters that need escapes and quotes.
  static LinkFields Tricky() {
    LinkFields f;
    f.name = "Editor \xC3\xA9 100%";
    f.description = " Edits text; \"quoted\" \\ $HOME ";
    f.help_text = "Line one\nline\ttwo\r\n\\n is not a line end";
    f.working_directory = "\\\\SERVER\\HOME\\work dir";
    f.arguments = "\"a b\" 100% $HOME \\x \"q\\\"q\" 'single' ~tilde ;semi =equals";
    f.icon_path = "C:\\Icons\\edit.ico";
    f.icon_index = -2;
    f.flags = 13;
    f.hot_key = 0x0645;
    f.show_command = 3;
    f.targets = {{"\\\\SERVER\\APPS\\edit.exe", 0}, {"C:\\Program Files\\Edit\\edit.exe", 2}, {"/usr/bin/env", 5}};
    return f;
  }

  ISmartLink* link_ = nullptr;
  ISmartLinkRegistration* registration_ = nullptr;
  IPersistFile* file_ = nullptr;
};

TEST_F(SmartLinkTest, ANewObjectHoldsNoLinkUntilSomethingIsSet) {
  char buffer[16] = "unchanged";
  DWORD number = 7;
  int index = 7;
  EXPECT_EQ(link_->GetDescription(buffer, 16), E_UNEXPECTED);
  EXPECT_EQ(link_->GetFlags(&number), E_UNEXPECTED);
  EXPECT_EQ(link_->GetIconLocation(buffer, 16, &index), E_UNEXPECTED);
  EXPECT_EQ(link_->GetTargetCount(&number), E_UNEXPECTED);
  EXPECT_EQ(link_->GetTarget(0, buffer, 16), E_UNEXPECTED);
  EXPECT_EQ(registration_->GetString(0, buffer, 16), E_UNEXPECTED);
  EXPECT_STREQ(buffer, "unchanged");
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(Save(root_.File("empty.qsl")), E_UNEXPECTED);
  EXPECT_EQ(registration_->Register(HKEY_CURRENT_USER, "Software\\Links"), E_UNEXPECTED);

  EXPECT_EQ(link_->SetHotKey(5), S_OK);
  EXPECT_EQ(link_->GetDescription(buffer, 16), S_OK);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(link_->GetShowCmd(&number), S_OK);
  EXPECT_EQ(number, 1u);  // a normal window
  // A link without a target gives the desktop nothing to start.
  EXPECT_EQ(Save(root_.File("empty.qsl")), E_UNEXPECTED);
  EXPECT_FALSE(std::filesystem::exists(root_.File("empty.qsl")));
}

TEST_F(SmartLinkTest, SettersRefuseWhatALinkCannotCarry) {
  const std::string longest(259, 'x');
  EXPECT_EQ(link_->SetArguments(longest.c_str()), S_OK);
  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"longer than 259 characters", std::string(260, 'x')},
      {"not UTF-8", "caf\xE9"},
      {"a control character", "bell\x07"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(link_->SetArguments(c.text.c_str()), E_INVALIDARG);
    EXPECT_EQ(link_->AddTarget(c.text.c_str()), E_INVALIDARG);
    EXPECT_EQ(registration_->SetString(c.text.c_str(), 1), E_INVALIDARG);
  }
  EXPECT_EQ(link_->SetHelpText(nullptr), E_INVALIDARG);
  EXPECT_EQ(registration_->SetString("x", 2), E_INVALIDARG);
  EXPECT_EQ(Text(link_, &ISmartLink::GetArguments), longest);

  // Getters cut to the caller's capacity.
  char small[4];
  EXPECT_EQ(link_->GetArguments(small, 4), S_OK);
  EXPECT_STREQ(small, "xxx");
  EXPECT_EQ(link_->GetArguments(small, 0), E_INVALIDARG);
}

TEST_F(SmartLinkTest, TargetsKeepTheirOrderAndOrdinals) {
  ASSERT_EQ(link_->AddTarget("a"), S_OK);
  ASSERT_EQ(link_->AddTarget("b"), S_OK);
  ASSERT_EQ(link_->SetTargetOrdinal(1, 5), S_OK);
  ASSERT_EQ(link_->AddTarget("c"), S_OK);  // after the largest ordinal
  EXPECT_EQ(Fields(link_).targets, (std::vector<std::pair<std::string, DWORD>>{{"a", 0}, {"b", 5}, {"c", 6}}));
  EXPECT_EQ(link_->SetTargetOrdinal(0, 0xFFFF), E_INVALIDARG);
  EXPECT_EQ(link_->SetTargetOrdinal(3, 1), E_INVALIDARG);
  EXPECT_EQ(link_->SetTarget(2, "c2"), S_OK);
  EXPECT_EQ(link_->RemoveTarget(0), S_OK);
  EXPECT_EQ(link_->RemoveTarget(2), E_INVALIDARG);
  EXPECT_EQ(Fields(link_).targets, (std::vector<std::pair<std::string, DWORD>>{{"b", 5}, {"c2", 6}}));
  char line[8];
  EXPECT_EQ(link_->GetTarget(2, line, 8), E_INVALIDARG);

  ASSERT_EQ(link_->SetTargetOrdinal(1, 0xFFFE), S_OK);
  EXPECT_EQ(link_->AddTarget("past the last ordinal"), E_FAIL);
  ASSERT_EQ(link_->ClearTargets(), S_OK);
  for (DWORD i = 0; i < kSmartLinkMaxTargets; ++i) ASSERT_EQ(link_->AddTarget("t"), S_OK);
  EXPECT_EQ(link_->AddTarget("one too many"), E_OUTOFMEMORY);
}

TEST_F(SmartLinkTest, AFileWrittenIsReadBackWhole) {
  WritePlatformConfig("[Drives]\nC=" + root_.File("c") + "\n[Shares]\n\\\\SERVER\\APPS=" + root_.File("apps") +
                      "\n\\\\SERVER\\HOME=" + root_.File("home") + "\n");
  const LinkFields written = Tricky();
  SetFields(link_, written);
  EXPECT_EQ(file_->IsDirty(), S_OK);
  const std::string path = root_.File("Editor.qpl");
  ASSERT_EQ(Save(path), S_OK);
  EXPECT_EQ(file_->IsDirty(), S_FALSE);
  LPOLESTR current = nullptr;
  ASSERT_EQ(file_->GetCurFile(&current), S_OK);
  EXPECT_EQ(platform::WideToAnsi(current), path);
  CoTaskMemFree(current);

  ISmartLink* reader = Create();
  ASSERT_EQ(Load(reader, path), S_OK);
  EXPECT_EQ(Fields(reader), written);
  DWORD owner = 9;
  EXPECT_EQ(reader->GetOwner(&owner), S_OK);
  EXPECT_EQ(owner, 0u);  // the owner is never written
  reader->Release();

  // A link without a name takes the file's name.
  ASSERT_EQ(link_->SetName(""), S_OK);
  ASSERT_EQ(Save(root_.File("Named By File.qsl")), S_OK);
  reader = Create();
  ASSERT_EQ(Load(reader, root_.File("Named By File.qsl")), S_OK);
  EXPECT_EQ(Text(reader, &ISmartLink::GetName), "Named By File");
  reader->Release();
}

TEST_F(SmartLinkTest, TheFileLayout) {
  SetFields(link_, LinkFields{"Editor", "Edits text", "Press F1", "/srv/work", "-n file.txt",
                              "/usr/share/icons/edit.png", 13, 1605, 3, 0, {{"/usr/bin/env", 0}}});
  ASSERT_EQ(Save(root_.File("Editor.qsl")), S_OK);
  EXPECT_EQ(test::TempDir::ReadFile(root_.File("Editor.qsl")),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Editor\n"
            "Comment=Edits text\n"
            "Exec=/usr/bin/env -n file.txt\n"
            "Path=/srv/work\n"
            "Icon=/usr/share/icons/edit.png\n"
            "Terminal=false\n"
            "X-Tav-Format=1\n"
            "X-Tav-IconIndex=0\n"
            "X-Tav-HelpText=Press F1\n"
            "X-Tav-Arguments=-n file.txt\n"
            "X-Tav-Flags=13\n"
            "X-Tav-HotKey=1605\n"
            "X-Tav-ShowCommand=3\n"
            "X-Tav-TargetCount=1\n"
            "X-Tav-Target-0=/usr/bin/env\n"
            "X-Tav-Target-0-Ordinal=0\n");
}

// Runs a command line through the shell (the paths of the test's folder hold no character it
// would interpret); its exit status, its output in *output.
int RunTool(const std::string& command, const std::string& output_file, std::string* output) {
  const int status = std::system((command + " >'" + output_file + "' 2>&1").c_str());
  *output = test::TempDir::ReadFile(output_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasTool(const char* name) {
  for (const char* folder : {"/usr/bin/", "/bin/"}) {
    if (::access((std::string(folder) + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

TEST_F(SmartLinkTest, TheDesktopValidatesAndStartsTheLink) {
  if (!HasTool("desktop-file-validate") || !HasTool("gio")) {
    GTEST_SKIP() << "desktop-file-validate or gio is missing (Debian: desktop-file-utils, libglib2.0-bin)";
  }
  // The program lies in a folder with a blank in its name, on drive D:.
  WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
  std::filesystem::create_directories(root_.File("d/My Tools"));
  std::filesystem::create_directories(root_.File("d/work"));
  std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/My Tools/echo args"));
  LinkFields fields = Tricky();
  fields.working_directory = "D:\\work";
  fields.icon_path = "D:\\My Tools\\echo args";
  fields.targets = {{"D:\\My Tools\\echo args", 0}, {"\\\\SERVER\\APPS\\edit.exe", 1}};
  SetFields(link_, fields);
  ASSERT_EQ(Save(root_.File("Editor.qsl")), S_OK);

  // The desktop reads links named *.desktop; the content is what counts.
  const std::string entry = root_.File("tav-editor.desktop");
  std::filesystem::copy_file(root_.File("Editor.qsl"), entry);
  std::string output;
  EXPECT_EQ(RunTool("desktop-file-validate '" + entry + "'", root_.File("validate.txt"), &output), 0) << output;
  EXPECT_EQ(output.find("error"), std::string::npos) << output;

  test::EchoFile echo(root_.File("echo"));
  ASSERT_EQ(RunTool("gio launch '" + entry + "'", root_.File("launch.txt"), &output), 0) << output;
  test::EchoRecord record;
  ASSERT_TRUE(echo.Wait(&record));
  std::vector<std::string> expected = platform::SplitArguments(fields.arguments.c_str());
  ASSERT_EQ(record.argv.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(record.argv.begin() + 1, record.argv.end()), expected);
  EXPECT_EQ(std::filesystem::canonical(record.cwd), std::filesystem::canonical(root_.File("d/work")));
}

// A valid link's text, in which each case below changes one thing.
std::string ValidText() {
  return "# written by hand\n"
         "[Desktop Entry]\r\n"
         "Type=Application\n"
         "Name = Editor\n"
         "Name[de]=Bearbeiter\n"
         "Exec=/usr/bin/env\n"
         "X-Tav-Format=1\n"
         "X-Tav-Flags=5\n"
         "X-Tav-TargetCount=1\n"
         "X-Tav-Target-0=/usr/bin/env\n"
         "X-Tav-Target-0-Ordinal=4\n"
         "\n"
         "[Desktop Action New]\n"
         "Name=New\n";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(SmartLinkTest, DamagedFilesAreRefusedWhole) {
  std::string keys;
  for (int i = 0; i < 4096; ++i) keys += "X-Other-" + std::to_string(i) + "=x\n";
  const struct {
    const char* what;
    std::string text;
    HRESULT result;
  } cases[] = {
      {"an empty file", "", STG_E_INVALIDHEADER},
      {"text", "just some text\n", STG_E_INVALIDHEADER},
      {"another group first", "[Other]\n" + ValidText(), STG_E_INVALIDHEADER},
      {"a link to a web page", Replace(ValidText(), "Type=Application", "Type=Link"), STG_E_INVALIDHEADER},
      {"an application of the desktop", Replace(ValidText(), "X-Tav-Format=1\n", ""), STG_E_INVALIDHEADER},
      {"a newer format", Replace(ValidText(), "X-Tav-Format=1", "X-Tav-Format=2"), STG_E_INVALIDHEADER},
      {"no name", Replace(ValidText(), "Name = Editor\n", ""), STG_E_DOCFILECORRUPT},
      {"a repeated key", Replace(ValidText(), "X-Tav-Flags=5", "X-Tav-Flags=5\nX-Tav-Flags=6"), STG_E_DOCFILECORRUPT},
      {"a second entry group", ValidText() + "[Desktop Entry]\n", STG_E_DOCFILECORRUPT},
      {"an unknown escape", Replace(ValidText(), "Name = Editor", "Name=Edi\\xtor"), STG_E_DOCFILECORRUPT},
      {"a lone backslash", Replace(ValidText(), "Name = Editor", "Name=Editor\\"), STG_E_DOCFILECORRUPT},
      {"a malformed key", Replace(ValidText(), "X-Tav-Flags=5", "X_Tav Flags=5"), STG_E_DOCFILECORRUPT},
      {"a line without a key", Replace(ValidText(), "X-Tav-Flags=5", "X-Tav-Flags"), STG_E_DOCFILECORRUPT},
      {"a flags word past 32 bits", Replace(ValidText(), "X-Tav-Flags=5", "X-Tav-Flags=4294967296"),
       STG_E_DOCFILECORRUPT},
      {"a signed flags word", Replace(ValidText(), "X-Tav-Flags=5", "X-Tav-Flags=-5"), STG_E_DOCFILECORRUPT},
      {"a number with letters", Replace(ValidText(), "X-Tav-Flags=5", "X-Tav-Flags=5a"), STG_E_DOCFILECORRUPT},
      {"the ordinal that means none", Replace(ValidText(), "Ordinal=4", "Ordinal=65535"), STG_E_DOCFILECORRUPT},
      {"a missing target", Replace(ValidText(), "TargetCount=1", "TargetCount=2"), STG_E_DOCFILECORRUPT},
      {"a target without its ordinal", Replace(ValidText(), "X-Tav-Target-0-Ordinal=4\n", ""), STG_E_DOCFILECORRUPT},
      {"a target past the count", Replace(ValidText(), "TargetCount=1", "TargetCount=0"), STG_E_DOCFILECORRUPT},
      {"too many targets", Replace(ValidText(), "TargetCount=1", "TargetCount=1001"), STG_E_DOCFILECORRUPT},
      {"a text too long", Replace(ValidText(), "Name = Editor", "Name=" + std::string(260, 'x')),
       STG_E_DOCFILECORRUPT},
      {"a text that is not UTF-8", Replace(ValidText(), "Name = Editor", "Name=caf\xE9"), STG_E_DOCFILECORRUPT},
      {"a zero byte", Replace(ValidText(), "Name = Editor", std::string("Name=Ed\0tor", 11)), STG_E_DOCFILECORRUPT},
      {"a line too long", ValidText() + "X-Other=" + std::string(16 << 10, 'x') + "\n", STG_E_DOCFILECORRUPT},
      {"too many keys", ValidText() + keys, STG_E_DOCFILECORRUPT},
      {"a file too large", ValidText() + "# " + std::string(1 << 20, 'x') + "\n", STG_E_DOCFILETOOLARGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = root_.WriteFile("case.qsl", c.text);
    EXPECT_EQ(Load(link_, path), c.result);
    DWORD count = 0;
    EXPECT_EQ(link_->GetTargetCount(&count), E_UNEXPECTED);  // nothing of it is kept
    components::SmartLinkData link;
    components::SmartLinkFault fault;
    EXPECT_FALSE(components::ParseSmartLinkFile(c.text, &link, &fault));
    EXPECT_FALSE(fault.reason.empty());
  }

  // The valid text itself: comments, CR LF, translations and other groups are passed over.
  ASSERT_EQ(Load(link_, root_.WriteFile("valid.qsl", ValidText())), S_OK);
  LinkFields f = Fields(link_);
  EXPECT_EQ(f.name, "Editor");
  EXPECT_EQ(f.flags, 5u);
  EXPECT_EQ(f.show_command, 1u);
  EXPECT_EQ(f.targets, (std::vector<std::pair<std::string, DWORD>>{{"/usr/bin/env", 4}}));
}

// FIFOs, sockets and devices are in the table of every reader (tests/util/outside_file_readers_test.cc).
TEST_F(SmartLinkTest, MissingFilesAndFoldersAreRefused) {
  EXPECT_EQ(Load(link_, root_.File("missing.qsl")), STG_E_FILENOTFOUND);
  std::filesystem::create_directories(root_.File("folder.qsl"));
  EXPECT_EQ(Load(link_, root_.File("folder.qsl")), STG_E_ACCESSDENIED);
}

TEST_F(SmartLinkTest, ARegisteredLinkIsTheKeyOfItsName) {
  const char* group = "Software\\Tav\\Programs\\Accessories";
  LinkFields fields = Tricky();
  SetFields(link_, fields);
  ASSERT_EQ(registration_->SetString("Editor", 0), S_OK);
  ASSERT_EQ(registration_->SetString("Edits text", 1), S_OK);
  ASSERT_EQ(registration_->SetFlags(12), S_OK);
  EXPECT_EQ(registration_->IsRegistered(HKEY_CURRENT_USER, group), S_FALSE);
  ASSERT_EQ(registration_->Register(HKEY_CURRENT_USER, group), S_OK);
  EXPECT_EQ(registration_->IsRegistered(HKEY_CURRENT_USER, group), S_OK);

  const std::string key = std::string(group) + "\\Editor";
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, key, "Description"), "Edits text");
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, key, "Target-2"), "/usr/bin/env");
  fields.name = "Editor";
  fields.description = "Edits text";
  fields.flags = 12;
  ISmartLink* reader = Create();
  ISmartLinkRegistration* reader_registration = nullptr;
  reader->QueryInterface(IID_ISmartLinkRegistration, reinterpret_cast<void**>(&reader_registration));
  ASSERT_EQ(reader_registration->Read(HKEY_CURRENT_USER, key.c_str()), S_OK);
  EXPECT_EQ(Fields(reader), fields);

  // Registering again replaces the key's values: no target of the earlier link is left.
  ASSERT_EQ(link_->RemoveTarget(2), S_OK);
  ASSERT_EQ(registration_->Register(HKEY_CURRENT_USER, group), S_OK);
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, key, "Target-2"), "<no value>");
  ASSERT_EQ(reader_registration->Read(HKEY_CURRENT_USER, key.c_str()), S_OK);
  EXPECT_EQ(Fields(reader).targets.size(), 2u);

  // A damaged key is refused whole; a missing one with the registry's error.
  test::SetRegistryString(HKEY_CURRENT_USER, key, "TargetCount", "2");  // text where a number belongs
  EXPECT_EQ(reader_registration->Read(HKEY_CURRENT_USER, key.c_str()), E_FAIL);
  DWORD count = 0;
  EXPECT_EQ(reader->GetTargetCount(&count), E_UNEXPECTED);
  EXPECT_EQ(reader_registration->Read(HKEY_CURRENT_USER, "Software\\Tav\\Nothing"),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  reader_registration->Release();
  reader->Release();

  EXPECT_EQ(registration_->Unregister(HKEY_CURRENT_USER, group), S_OK);
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, key));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, group));
  EXPECT_EQ(registration_->Unregister(HKEY_CURRENT_USER, group), S_FALSE);

  // A name that would make a deeper key is no key name.
  ASSERT_EQ(link_->SetName("Tools\\Editor"), S_OK);
  EXPECT_EQ(registration_->Register(HKEY_CURRENT_USER, group), E_INVALIDARG);
  ASSERT_EQ(link_->SetName(""), S_OK);
  EXPECT_EQ(registration_->Register(HKEY_CURRENT_USER, group), E_INVALIDARG);
}

}  // namespace
