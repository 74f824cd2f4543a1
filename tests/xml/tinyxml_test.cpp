// tinyxml_test.cpp -- the TinyXML this host's build links: a document parsed, walked, changed and printed.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace {

// A document with a declaration, a comment between elements, attributes and text is parsed,
// queried, changed and printed back.
TEST(TinyXml, ParsesWalksChangesAndPrintsADocument) {
  TiXmlDocument doc;
  doc.Parse("<?xml version=\"1.0\"?><config><server host=\"127.0.0.1\" port=\"8000\">main</server>"
            "<!-- note --><server host=\"10.0.0.2\"/></config>");
  // On failure the parser's own description is shown.
  ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
  TiXmlElement* config = doc.RootElement();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(std::string(config->Value()), "config");
  TiXmlElement* first = config->FirstChildElement("server");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first->GetText()), "main");
  int port = 0;
  EXPECT_EQ(first->QueryIntAttribute("port", &port), TIXML_SUCCESS);
  EXPECT_EQ(port, 8000);
  // NextSiblingElement skips the comment node between the two server elements.
  TiXmlElement* second = first->NextSiblingElement("server");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::string(second->Attribute("host")), "10.0.0.2");
  second->SetAttribute("port", 9000);
  TiXmlPrinter printer;
  // Stream printing writes no indentation or line breaks, so the changed element can be found as
  // one exact substring.
  printer.SetStreamPrinting();
  doc.Accept(&printer);
  EXPECT_NE(std::string(printer.CStr()).find("<server host=\"10.0.0.2\" port=\"9000\" />"), std::string::npos)
      << printer.CStr();
}

TEST(TinyXml, ReportsWhereADocumentIsBroken) {
  TiXmlDocument doc;
  // <b> is never closed, so </a> does not match the open element.
  doc.Parse("<a><b></a>");
  EXPECT_TRUE(doc.Error());
  EXPECT_GT(doc.ErrorRow(), 0);
}

}  // namespace
