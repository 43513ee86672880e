// A second library the stand-in needs, found only beside it.
namespace StandinDep
{
    public static class Marker
    {
        public static string Text { get { return "dep-loaded"; } }
    }
}
