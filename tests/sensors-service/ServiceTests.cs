// The sensors service's tests, run under mono on Linux:
//   mono SensorsServiceTests.exe <stand-in library folder> <image file to write>
// Prints "N passed, N failed"; the exit code is 1 when any failed.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using System.Text.RegularExpressions;
using System.Threading;
using QuorvaneSensors;

sealed class HGlobalBuffer : SafeBuffer
{
    public HGlobalBuffer(int bytes) : base(true)
    {
        SetHandle(Marshal.AllocHGlobal(bytes));
        Initialize((ulong)bytes);
        for (int i = 0; i < bytes; ++i)
            Marshal.WriteByte(handle, i, 0);
    }

    protected override bool ReleaseHandle()
    {
        Marshal.FreeHGlobal(handle);
        return true;
    }
}

sealed class FakeTool : IServiceTool
{
    public readonly List<string> Lines = new List<string>();
    public Func<string, int> Code = line => 0;
    public int Run(string arguments)
    {
        Lines.Add(arguments);
        return Code(arguments);
    }
}

sealed class FakeLog : IEventLog
{
    public readonly List<string> Warnings = new List<string>();
    public readonly List<string> Errors = new List<string>();
    public void Warning(string text) { Warnings.Add(text); }
    public void Error(string text) { Errors.Add(text); }
}

sealed class FakeStatus : IServiceStatus
{
    public int RunningFor;  // polls that still see the service running
    public int Polls;
    public bool StoppedOrMissing(string name)
    {
        ++Polls;
        return Polls > RunningFor;
    }
}

sealed class FakeFolders : IFolders
{
    public string ProgramFiles { get; set; }
    public string Self { get; set; }
}

sealed class FakePause : IPause
{
    public readonly List<int> Pauses = new List<int>();
    public void Pause(int ms) { Pauses.Add(ms); }
}

static class Tests
{
    static int passed, failed;
    static string current;
    static string library, imagePath;

    static void Check(bool ok, string what)
    {
        if (ok)
            return;
        ++failed;
        Console.WriteLine("FAILED " + current + ": " + what);
        throw new Exception("check failed");
    }

    static void Equal<T>(T expected, T actual, string what)
    {
        Check(Equals(expected, actual), what + ": expected <" + expected + "> got <" + actual + ">");
    }

    static void Run(string name, Action test)
    {
        current = name;
        int before = failed;
        try
        {
            test();
        }
        catch (Exception e)
        {
            if (failed == before)
            {
                ++failed;
                Console.WriteLine("FAILED " + name + ": " + e);
            }
            return;
        }
        ++passed;
        Console.WriteLine("ok " + name);
    }

    static string TempDir(string tag)
    {
        string dir = Path.Combine(Path.GetTempPath(), "qvsensors-" + tag + "-" + Guid.NewGuid().ToString("N"));
        Directory.CreateDirectory(dir);
        return dir;
    }

    static string Scenario(params string[] lines)
    {
        string dir = TempDir("scenario");
        string path = Path.Combine(dir, "scenario.txt");
        File.WriteAllLines(path, lines);
        Environment.SetEnvironmentVariable("QV_LHM_SCENARIO", path);
        string log = Path.Combine(dir, "calls.log");
        Environment.SetEnvironmentVariable("QV_LHM_LOG", log);
        return log;
    }

    static readonly string[] Machine =
    {
        "hw|Cpu|Intel Core i7",
        "sensor|Temperature|Core #1|45",
        "sensor|Temperature|Core #2|95.04",
        "sensor|Load|CPU Total|45",
        "sensor|Temperature|Core Distance to TjMax|55",
        "sensor|Temperature|core DISTANCE|55",
        "sensor|Temperature|Cold|0",
        "sensor|Temperature|Too hot|150.1",
        "sensor|Temperature|Hottest allowed|150",
        "sensor|Temperature|Nothing|null",
        "sensor|Temperature|Bar \\p name|50.5",
        "sensor|Temperature|Two\\nlines|44",
        "sub|Cpu|Die",
        "sensor|Temperature|Die sensor|61.25",
        "hw|GpuNvidia|GeForce",
        "sensor|Temperature|GPU Core|51",
        "hw|Storage|Disk",
        "sensor|Temperature|Disk temp|38",
        "hw|Motherboard|Board",
        "sensor|Temperature|Board temp|33",
    };

    static string ReadOnce(string folder, CultureInfo culture)
    {
        var saved = Thread.CurrentThread.CurrentCulture;
        Thread.CurrentThread.CurrentCulture = culture;
        try
        {
            var output = new StringWriter();
            using (var stop = new ManualResetEvent(true))
                Equal(0, Program.Run(new[] { "--console", folder }, output, new StringWriter(), null, stop),
                      "--console exit code");
            return output.ToString();
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = saved;
        }
    }

    static void ConsoleReading()
    {
        string log = Scenario(Machine);
        string text = ReadOnce(library, new CultureInfo("es-ES"));
        Check(Regex.IsMatch(text, "^T\\|[0-9]{18,19}\n"), "starts with the ticks: " + text);
        string[] lines = text.Split('\n').Skip(1).Where(l => l.Length > 0).ToArray();
        string[] expected =
        {
            "C|Core #1|45.0", "C|Core #2|95.0", "C|Hottest allowed|150.0", "C|Bar / name|50.5", "C|Two lines|44.0",
            "C|Die sensor|61.3", "G|GPU Core|51.0",
        };
        Equal(string.Join(";", expected), string.Join(";", lines), "lines");
        string calls = File.ReadAllText(log);
        Check(calls.StartsWith("open cpu=True gpu=True dep-loaded\n"), "opened with CPU and GPU: " + calls);
        Check(calls.Contains("update Intel Core i7\n") && calls.Contains("update Die\n") &&
              calls.Contains("update GeForce\n"), "updated: " + calls);
        Check(!calls.Contains("update Disk") && !calls.Contains("update Board"), "other hardware left alone");
        Check(calls.EndsWith("close\n"), "closed on dispose: " + calls);
    }

    static Process Mono(string arguments)
    {
        var info = new ProcessStartInfo("mono", "\"" + typeof(Program).Assembly.Location + "\" " + arguments)
        {
            UseShellExecute = false,
            RedirectStandardError = true,
            RedirectStandardOutput = true,
        };
        return Process.Start(info);
    }

    static void CommandLine()
    {
        using (var p = Mono(""))
        {
            string err = p.StandardError.ReadToEnd();
            p.WaitForExit();
            Equal(2, p.ExitCode, "no arguments");
            Equal(Program.Usage + "\n", err, "usage on standard error");
        }
        using (var p = Mono("--bogus x"))
        {
            p.StandardError.ReadToEnd();
            p.WaitForExit();
            Equal(2, p.ExitCode, "unknown argument");
        }
        using (var p = Mono("--install /nonexistent"))
        {
            string err = p.StandardError.ReadToEnd();
            p.WaitForExit();
            Equal(1, p.ExitCode, "missing library");
            Check(err.Contains("LibreHardwareMonitorLib.dll not found in /nonexistent"), "message: " + err);
        }
    }

    static UnmanagedMemoryAccessor View(out HGlobalBuffer buffer)
    {
        buffer = new HGlobalBuffer(TempsWriter.MappingBytes);
        return new UnmanagedMemoryAccessor(buffer, 0, TempsWriter.MappingBytes, FileAccess.ReadWrite);
    }

    static string TextOf(UnmanagedMemoryAccessor view)
    {
        int n = (int)view.ReadUInt32(4);
        var bytes = new byte[n];
        view.ReadArray(8, bytes, 0, n);
        return Encoding.UTF8.GetString(bytes);
    }

    static void WriterBytes()
    {
        HGlobalBuffer buffer;
        using (var view = View(out buffer))
        using (buffer)
        {
            var writer = new TempsWriter(view, new FakeLog());
            writer.Write("T|1\nC|Núcleo|45.0\n");
            Equal(2u, view.ReadUInt32(0), "sequence after one write");
            Equal((uint)Encoding.UTF8.GetByteCount("T|1\nC|Núcleo|45.0\n"), view.ReadUInt32(4), "length in bytes");
            Equal("T|1\nC|Núcleo|45.0\n", TextOf(view), "text");
            writer.Write("T|2\n");
            Equal(4u, view.ReadUInt32(0), "two more per write");
            Equal("T|2\n", TextOf(view), "second text");
            writer.Write(new string('x', 70000));
            Equal(6u, view.ReadUInt32(0), "sequence");
            Equal(65528u, view.ReadUInt32(4), "cut to the mapping");
            // A writer that died mid-write left the sequence odd.
            view.Write(0, 7u);
            writer.Write("T|3\n");
            uint seq = view.ReadUInt32(0);
            Check(seq % 2 == 0 && seq > 7, "even after a mapping left odd: " + seq);
            writer.Write("T|4\n");
            Equal(seq + 2, view.ReadUInt32(0), "and on as usual");
        }
    }

    static void FailingReader()
    {
        HGlobalBuffer buffer;
        using (var view = View(out buffer))
        using (buffer)
        {
            var log = new FakeLog();
            var writer = new TempsWriter(view, log);
            Func<string> broken = () => { throw new IOException("driver missing"); };
            for (int i = 0; i < 3; ++i)
            {
                uint before = view.ReadUInt32(0);
                writer.Round(broken);
                Equal(before + 2, view.ReadUInt32(0), "still written every round");
                Check(Regex.IsMatch(TextOf(view), "^T\\|[0-9]{18,19}\n$"), "a fresh empty reading: " + TextOf(view));
            }
            Equal(1, log.Warnings.Count, "one warning for a repeated error");
            writer.Round(() => { throw new IOException("another error"); });
            Equal(2, log.Warnings.Count, "a new error text warns");
            writer.Round(() => "T|5\n");
            Equal("T|5\n", TextOf(view), "the reading again");
            writer.Round(() => { throw new IOException("another error"); });
            Equal(3, log.Warnings.Count, "a failure after a good round warns again");
        }
    }

    static void Image()
    {
        Scenario(Machine);
        HGlobalBuffer buffer;
        using (var view = View(out buffer))
        using (buffer)
        using (var reader = new SensorReader(library))
        {
            var writer = new TempsWriter(view, new FakeLog());
            writer.Round(reader.Read);
            var bytes = new byte[TempsWriter.MappingBytes];
            view.ReadArray(0, bytes, 0, bytes.Length);
            File.WriteAllBytes(imagePath, bytes);
        }
    }

    sealed class InstallRig
    {
        public readonly FakeTool Tool = new FakeTool();
        public readonly FakeStatus Status = new FakeStatus();
        public readonly FakePause Pause = new FakePause();
        public readonly Host Host;
        public readonly string ProgramFiles, Lhm, Self;

        public InstallRig()
        {
            ProgramFiles = TempDir("pf");
            Lhm = TempDir("lhm");
            File.WriteAllText(Path.Combine(Lhm, "LibreHardwareMonitorLib.dll"), "lib");
            File.WriteAllText(Path.Combine(Lhm, "HidSharp.dll"), "hid");
            File.WriteAllText(Path.Combine(Lhm, "readme.txt"), "not copied");
            Self = Path.Combine(TempDir("self"), "whatever.exe");
            File.WriteAllText(Self, "program");
            Host = new Host
            {
                ServiceTool = Tool,
                EventLog = new FakeLog(),
                ServiceStatus = Status,
                Folders = new FakeFolders { ProgramFiles = ProgramFiles, Self = Self },
                Pauses = Pause,
            };
        }
    }

    static void InstallLines()
    {
        var rig = new InstallRig();
        string former = Path.Combine(rig.ProgramFiles, "Brisalunde");
        Directory.CreateDirectory(former);
        File.WriteAllText(Path.Combine(former, "old.dll"), "old");
        rig.Status.RunningFor = 3;
        Equal(0, Installer.Install(rig.Lhm, rig.Host), "exit code");
        string folder = Path.Combine(Path.Combine(rig.ProgramFiles, "Quorvane"), "Sensors");
        string exe = Path.Combine(folder, "QuorvaneSensors.exe");
        string[] expected =
        {
            "stop BrisalundeSensors",
            "delete BrisalundeSensors",
            "stop QuorvaneSensors",
            "delete QuorvaneSensors",
            "create QuorvaneSensors binPath= \"\\\"" + exe + "\\\" --service \\\"" + folder +
                "\\\"\" start= auto DisplayName= \"Quorvane Sensors\"",
            "description QuorvaneSensors \"Temperaturas por núcleo para la barra de menús de Quorvane (LibreHardwareMonitorLib).\"",
            "failure QuorvaneSensors reset= 86400 actions= restart/5000/restart/30000//",
            "start QuorvaneSensors",
        };
        Equal(string.Join("\n", expected), string.Join("\n", rig.Tool.Lines), "sc.exe lines");
        Equal("1500,250,250,250", string.Join(",", rig.Pause.Pauses), "pauses: the former service, the stop poll");
        Check(!Directory.Exists(former), "the former folder removed");
        Equal("lib", File.ReadAllText(Path.Combine(folder, "LibreHardwareMonitorLib.dll")), "library copied");
        Equal("hid", File.ReadAllText(Path.Combine(folder, "HidSharp.dll")), "its dependency copied");
        Check(!File.Exists(Path.Combine(folder, "readme.txt")), "only libraries copied");
        Equal("program", File.ReadAllText(exe), "the program copied");

        // Over an existing installation: removed first, copied again.
        File.WriteAllText(Path.Combine(rig.Lhm, "LibreHardwareMonitorLib.dll"), "lib 2");
        rig.Tool.Lines.Clear();
        Equal(0, Installer.Install(rig.Lhm, rig.Host), "second install");
        Equal("stop BrisalundeSensors", rig.Tool.Lines[0], "removal first");
        Equal("lib 2", File.ReadAllText(Path.Combine(folder, "LibreHardwareMonitorLib.dll")), "copied again");
    }

    static void InstallFailures()
    {
        var rig = new InstallRig();
        rig.Tool.Code = line => line.StartsWith("create") ? 5 : 0;
        Equal(5, Installer.Install(rig.Lhm, rig.Host), "create failing gives its code");
        Check(!rig.Tool.Lines.Any(l => l.StartsWith("start ")), "nothing started");

        rig = new InstallRig();
        rig.Tool.Code = line => line.StartsWith("start") ? 1 : 0;
        Equal(3, Installer.Install(rig.Lhm, rig.Host), "start failing gives 3");

        rig = new InstallRig();
        int creates = 0;
        rig.Tool.Code = line => line.StartsWith("create") && ++creates <= 2 ? 1072 : 0;
        Equal(0, Installer.Install(rig.Lhm, rig.Host), "create retried while the old service is deleted");
        Equal(3, creates, "three creates");

        rig = new InstallRig();
        rig.Status.RunningFor = 100;
        Equal(0, Installer.Uninstall(rig.Host), "uninstall");
        Equal(20, rig.Status.Polls, "the stop poll gives up after 20 polls");
        Equal("delete QuorvaneSensors", rig.Tool.Lines.Last(), "deleted anyway");

        var missing = new InstallRig();
        try
        {
            Installer.Install("/nonexistent", missing.Host);
            Check(false, "no exception");
        }
        catch (InstallException e)
        {
            Equal("LibreHardwareMonitorLib.dll not found in /nonexistent", e.Message, "message");
        }
        Equal(0, missing.Tool.Lines.Count, "nothing run");
    }

    static int Main(string[] args)
    {
        library = args[0];
        imagePath = args[1];
        Run("console reading under a Spanish culture", ConsoleReading);
        Run("command line", CommandLine);
        Run("writer bytes", WriterBytes);
        Run("failing reader", FailingReader);
        Run("image of a reading", Image);
        Run("install lines", InstallLines);
        Run("install failures", InstallFailures);
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
