// A stand-in for LibreHardwareMonitor's library, written only from the names
// the sensors service uses: Computer (IsCpuEnabled, IsGpuEnabled, Open, Close,
// Hardware), IHardware (HardwareType, Update, SubHardware, Sensors) and
// ISensor (SensorType, Value, Name). Its classes are internal behind public
// interfaces; values exist only after Update; it needs a second library
// (StandinDep.dll) from its own folder.
//
// The machine it plays comes from the scenario file named by QV_LHM_SCENARIO,
// one line each ("\p" in a name stands for "|", "\n" for a line break):
//   hw|<HardwareType>|<name>               new hardware
//   sub|<HardwareType>|<name>              sub-hardware of the last hardware
//   sensor|<SensorType>|<name>|<value>     a sensor of the last (sub-)hardware;
//                                          value "null" for none
// The calls it receives are appended to the file named by QV_LHM_LOG.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;

namespace LibreHardwareMonitor.Hardware
{
    public enum HardwareType { Motherboard, SuperIO, Cpu, Memory, GpuNvidia, GpuAmd, GpuIntel, Storage, Network, Cooler }
    public enum SensorType { Voltage, Current, Power, Clock, Temperature, Load, Frequency, Fan, Flow, Control, Level }

    public interface IElement { }

    public interface ISensor : IElement
    {
        string Name { get; }
        SensorType SensorType { get; }
        float? Value { get; }
    }

    public interface IHardware : IElement
    {
        string Name { get; }
        HardwareType HardwareType { get; }
        IHardware[] SubHardware { get; }
        ISensor[] Sensors { get; }
        void Update();
    }

    public interface IComputer
    {
        IList<IHardware> Hardware { get; }
        void Open();
        void Close();
    }

    internal sealed class StandinSensor : ISensor
    {
        internal float? Planned;
        public string Name { get; internal set; }
        public SensorType SensorType { get; internal set; }
        public float? Value { get; internal set; }
    }

    internal sealed class StandinHardware : IHardware
    {
        internal readonly List<IHardware> Subs = new List<IHardware>();
        internal readonly List<StandinSensor> List = new List<StandinSensor>();
        public string Name { get; internal set; }
        public HardwareType HardwareType { get; internal set; }
        public IHardware[] SubHardware { get { return Subs.ToArray(); } }
        public ISensor[] Sensors { get { return List.ToArray(); } }

        public void Update()
        {
            Computer.Note("update " + Name);
            foreach (var s in List)
                s.Value = s.Planned;
        }
    }

    public class Computer : IComputer
    {
        readonly List<IHardware> hardware = new List<IHardware>();
        public bool IsCpuEnabled { get; set; }
        public bool IsGpuEnabled { get; set; }
        public bool IsStorageEnabled { get; set; }
        public IList<IHardware> Hardware { get { return hardware; } }

        internal static void Note(string line)
        {
            string log = Environment.GetEnvironmentVariable("QV_LHM_LOG");
            if (!string.IsNullOrEmpty(log))
                File.AppendAllText(log, line + "\n");
        }

        static string Unescape(string s)
        {
            return s.Replace("\\p", "|").Replace("\\n", "\n").Replace("\\r", "\r");
        }

        public void Open()
        {
            Note("open cpu=" + IsCpuEnabled + " gpu=" + IsGpuEnabled + " " + StandinDep.Marker.Text);
            string path = Environment.GetEnvironmentVariable("QV_LHM_SCENARIO");
            StandinHardware last = null, target = null;
            foreach (string raw in File.ReadAllLines(path))
            {
                string[] f = raw.Split('|');
                if (f[0] == "hw" || f[0] == "sub")
                {
                    var h = new StandinHardware
                    {
                        HardwareType = (HardwareType)Enum.Parse(typeof(HardwareType), f[1]),
                        Name = Unescape(f[2]),
                    };
                    if (f[0] == "hw")
                    {
                        hardware.Add(h);
                        last = h;
                    }
                    else
                    {
                        last.Subs.Add(h);
                    }
                    target = h;
                }
                else if (f[0] == "sensor")
                {
                    target.List.Add(new StandinSensor
                    {
                        SensorType = (SensorType)Enum.Parse(typeof(SensorType), f[1]),
                        Name = Unescape(f[2]),
                        Planned = f[3] == "null" ? (float?)null : float.Parse(f[3], CultureInfo.InvariantCulture),
                    });
                }
            }
        }

        public void Close() { Note("close"); }
    }
}
