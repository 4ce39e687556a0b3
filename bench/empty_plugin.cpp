// A library with nothing in it: what loading any library costs, for comparison with the plug-in.
namespace {}
