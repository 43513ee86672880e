// One reading of LibreHardwareMonitor's library, loaded from its own folder and
// used only by the names of its types, properties and methods.
using System;
using System.Collections;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Text;

namespace QuorvaneSensors
{
    public sealed class SensorReader : IReading
    {
        const string Ns = "LibreHardwareMonitor.Hardware.";
        readonly string folder;
        readonly object computer;
        readonly Type computerType;
        readonly Type hardwareType;
        readonly Type sensorType;
        bool disposed;

        public SensorReader(string folder)
        {
            this.folder = folder;
            AppDomain.CurrentDomain.AssemblyResolve += Resolve;
            try
            {
                Assembly library = Assembly.LoadFrom(Path.Combine(folder, "LibreHardwareMonitorLib.dll"));
                computerType = library.GetType(Ns + "Computer", true);
                hardwareType = library.GetType(Ns + "IHardware", true);
                sensorType = library.GetType(Ns + "ISensor", true);
                computer = Activator.CreateInstance(computerType);
                Property(computerType, "IsCpuEnabled").SetValue(computer, true, null);
                Property(computerType, "IsGpuEnabled").SetValue(computer, true, null);
                Method(computerType, "Open").Invoke(computer, null);
            }
            catch
            {
                // A computer whose Open failed may hold what it opened so far.
                if (computer != null)
                {
                    try
                    {
                        Method(computerType, "Close").Invoke(computer, null);
                    }
                    catch (Exception)
                    {
                    }
                }
                AppDomain.CurrentDomain.AssemblyResolve -= Resolve;
                throw;
            }
        }

        // The libraries LibreHardwareMonitor's library needs sit beside it:
        // only files directly in that folder are loaded.
        Assembly Resolve(object sender, ResolveEventArgs e)
        {
            string path = ResolvePath(folder, new AssemblyName(e.Name).Name);
            return path != null ? Assembly.LoadFrom(path) : null;
        }

        // The file in the folder for an assembly's name, or null when the name
        // would lead elsewhere or there is no such file.
        public static string ResolvePath(string folder, string name)
        {
            if (!Installer.IsPlainName(name))
                return null;
            string path = Path.Combine(folder, name + ".dll");
            return File.Exists(path) ? path : null;
        }

        // Also finds members that an interface inherits.
        static PropertyInfo Property(Type type, string name)
        {
            PropertyInfo p = type.GetProperty(name);
            if (p != null)
                return p;
            foreach (Type i in type.GetInterfaces())
                if ((p = i.GetProperty(name)) != null)
                    return p;
            throw new MissingMemberException(type.FullName, name);
        }

        static MethodInfo Method(Type type, string name)
        {
            MethodInfo m = type.GetMethod(name, Type.EmptyTypes);
            if (m != null)
                return m;
            foreach (Type i in type.GetInterfaces())
                if ((m = i.GetMethod(name, Type.EmptyTypes)) != null)
                    return m;
            throw new MissingMethodException(type.FullName, name);
        }

        static string CleanName(string name)
        {
            return name.Replace("|", "/").Replace("\r\n", " ").Replace('\r', ' ').Replace('\n', ' ');
        }

        public string Read()
        {
            var text = new StringBuilder();
            text.Append("T|").Append(DateTime.UtcNow.Ticks.ToString(CultureInfo.InvariantCulture)).Append('\n');
            foreach (object hardware in (IEnumerable)Property(computerType, "Hardware").GetValue(computer, null))
            {
                string kind = Property(hardwareType, "HardwareType").GetValue(hardware, null).ToString();
                string tag = kind == "Cpu" ? "C" : kind.StartsWith("Gpu", StringComparison.Ordinal) ? "G" : null;
                if (tag == null)
                    continue;
                var all = new ArrayList { hardware };
                var subs = (IEnumerable)Property(hardwareType, "SubHardware").GetValue(hardware, null);
                if (subs != null)
                    foreach (object sub in subs)
                        all.Add(sub);
                foreach (object h in all)
                    Method(hardwareType, "Update").Invoke(h, null);
                foreach (object h in all)
                {
                    var sensors = (IEnumerable)Property(hardwareType, "Sensors").GetValue(h, null);
                    if (sensors == null)
                        continue;
                    foreach (object sensor in sensors)
                        AppendSensor(text, tag, sensor);
                }
            }
            return text.ToString();
        }

        void AppendSensor(StringBuilder text, string tag, object sensor)
        {
            if (Property(sensorType, "SensorType").GetValue(sensor, null).ToString() != "Temperature")
                return;
            object boxed = Property(sensorType, "Value").GetValue(sensor, null);
            if (boxed == null)
                return;
            double value = Convert.ToDouble(boxed, CultureInfo.InvariantCulture);
            string name = (string)Property(sensorType, "Name").GetValue(sensor, null) ?? "";
            if (name.IndexOf("Distance", StringComparison.OrdinalIgnoreCase) >= 0 || !(value > 0 && value <= 150))
                return;
            text.Append(tag).Append('|').Append(CleanName(name)).Append('|')
                .Append(value.ToString("0.0", CultureInfo.InvariantCulture)).Append('\n');
        }

        public void Dispose()
        {
            if (disposed)
                return;
            disposed = true;
            try
            {
                Method(computerType, "Close").Invoke(computer, null);
            }
            finally
            {
                AppDomain.CurrentDomain.AssemblyResolve -= Resolve;
            }
        }
    }
}
