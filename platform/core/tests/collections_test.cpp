#include "platform/core/collections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<CString> Items(const CStringArray& array) { return {array.begin(), array.end()}; }

TEST(CollectionsTest, StringArrayIndexSemantics) {
  CStringArray array;
  EXPECT_EQ(array.GetUpperBound(), -1);
  EXPECT_EQ(array.Add(u"a"), 0);
  EXPECT_EQ(array.Add(CString(u"c")), 1);
  array.InsertAt(1, u"b");
  array.InsertAt(5, u"f");  // past the end: grows with empty strings first
  EXPECT_EQ(Items(array), (std::vector<CString>{u"a", u"b", u"c", u"", u"", u"f"}));
  array.RemoveAt(3, 2);
  array.SetAt(3, u"d");
  array[0] = u"A";
  array.ElementAt(1) += u"!";
  EXPECT_EQ(Items(array), (std::vector<CString>{u"A", u"b!", u"c", u"d"}));
  EXPECT_EQ(array.GetCount(), 4);

  CStringArray other;
  other.Add(u"x");
  EXPECT_EQ(array.Append(other), 4);
  other.Copy(array);
  EXPECT_EQ(other.GetSize(), 5);
  other.SetSize(2);
  EXPECT_EQ(Items(other), (std::vector<CString>{u"A", u"b!"}));
  other.RemoveAll();
  EXPECT_TRUE(other.IsEmpty());

  for (const int bad : {-1, 5}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(array.GetAt(bad), CInvalidArgException);
    EXPECT_THROW(array.SetAt(bad, u""), CInvalidArgException);
    EXPECT_THROW(array.RemoveAt(bad), CInvalidArgException);
  }
  EXPECT_THROW(array.RemoveAt(3, 3), CInvalidArgException);
  EXPECT_EQ(array.GetSize(), 5);  // a refused removal removes nothing
  array.SetAtGrow(40, array[0]);  // the value lives in the array that grows
  EXPECT_EQ(array[40], CString(u"A"));
  EXPECT_EQ(array[39], CString());
}

struct Node {
  explicit Node(int value, int* destroyed) : value(value), destroyed(destroyed) {}
  ~Node() { ++*destroyed; }
  int value;
  int* destroyed;
};

TEST(CollectionsTest, OwningArrayOwnsAndReleases) {
  int destroyed = 0;
  {
    COwningArray<Node> array;
    EXPECT_EQ(array.Add(std::make_unique<Node>(1, &destroyed)), 0);
    EXPECT_EQ(array.Add(std::make_unique<Node>(3, &destroyed)), 1);
    array.InsertAt(1, std::make_unique<Node>(2, &destroyed));
    EXPECT_THROW(array.InsertAt(4, nullptr), CInvalidArgException);
    Node* second = array[1];
    EXPECT_EQ(second->value, 2);
    EXPECT_EQ(array.IndexOf(second), 1);

    std::unique_ptr<Node> released = array.Release(1);
    EXPECT_EQ(released.get(), second);
    EXPECT_EQ(array.IndexOf(second), -1);
    EXPECT_EQ(destroyed, 0);

    EXPECT_EQ(array.RemoveAt(0)->value, 1);
    EXPECT_EQ(destroyed, 1);
    std::unique_ptr<Node> old = array.SetAt(0, std::make_unique<Node>(4, &destroyed));
    EXPECT_EQ(old->value, 3);
    EXPECT_THROW(array.GetAt(1), CInvalidArgException);
    int sum = 0;
    for (const auto& node : array) sum += node->value;
    EXPECT_EQ(sum, 4);
  }
  EXPECT_EQ(destroyed, 4);  // the array's, the released one and the replaced one
}

TEST(CollectionsTest, MapsKeepInsertionOrder) {
  CMapStringToString map;
  for (const char16_t* key : {u"zeta", u"alpha", u"Mid", u"mid"}) map.SetAt(key, CString(key) + u"!");
  map[u"alpha"] = u"again";  // replacing keeps the key's place
  EXPECT_TRUE(map.RemoveKey(u"zeta"));
  EXPECT_FALSE(map.RemoveKey(u"zeta"));
  map[u"zeta"];  // operator[] adds an empty value at the end
  std::vector<std::pair<CString, CString>> entries(map.begin(), map.end());
  EXPECT_EQ(entries, (std::vector<std::pair<CString, CString>>{
                         {u"alpha", u"again"}, {u"Mid", u"Mid!"}, {u"mid", u"mid!"}, {u"zeta", u""}}));
  CString value;
  EXPECT_TRUE(map.Lookup(u"Mid", value));
  EXPECT_EQ(value, CString(u"Mid!"));
  EXPECT_FALSE(map.Lookup(u"MID", value));  // keys are case-sensitive

  const CMapStringToString copy = map;
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(copy.GetCount(), 4);
  EXPECT_EQ(copy.begin()->first, CString(u"alpha"));

  int objects[3];
  CMapPtrToPtr identities;
  identities.SetAt(reinterpret_cast<void*>(0x1234), &objects[0]);
  identities[reinterpret_cast<void*>(0x10)] = &objects[1];
  void* found = nullptr;
  EXPECT_TRUE(identities.Lookup(reinterpret_cast<void*>(0x10), found));
  EXPECT_EQ(found, &objects[1]);
  EXPECT_FALSE(identities.Lookup(reinterpret_cast<void*>(0x11), found));
  EXPECT_EQ(identities.begin()->first, reinterpret_cast<void*>(0x1234));
}

}  // namespace
