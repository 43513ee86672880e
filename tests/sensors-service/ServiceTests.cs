// The sensors service's tests, run under mono on Linux:
//   mono SensorsServiceTests.exe <stand-in library folder> <image file to write>
// Prints "N passed, N failed"; the exit code is 1 when any failed.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.IO.MemoryMappedFiles;
using System.Linq;
using System.Security.AccessControl;
using System.Security.Principal;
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
    // Written from a writer thread in some tests: read under the list's lock.
    public readonly List<string> Warnings = new List<string>();
    public readonly List<string> Errors = new List<string>();
    public void Warning(string text) { lock (Warnings) Warnings.Add(text); }
    public void Error(string text) { lock (Errors) Errors.Add(text); }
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
    string self;
    public string ProgramFiles { get; set; }
    public string[] MachineWide { get; set; }
    // Once read, Self names this file instead (a program swapped meanwhile).
    public string SwapTo;
    public string Self
    {
        get
        {
            string now = self;
            if (SwapTo != null)
                self = SwapTo;
            return now;
        }
        set { self = value; }
    }
}

sealed class FakePause : IPause
{
    public readonly List<int> Pauses = new List<int>();
    public void Pause(int ms) { Pauses.Add(ms); }
}

sealed class FakeSignatures : ISignatures
{
    public bool Signed;
    public readonly List<string> Asked = new List<string>();
    public bool IsSigned(string file)
    {
        Asked.Add(file);
        return Signed;
    }
}

// Deletes for real once the folder has refused LockedFor times.
sealed class FakeFiles : IFileSystem
{
    public int LockedFor;
    public int Tries;
    public void DeleteFolder(string folder)
    {
        if (++Tries <= LockedFor)
            throw new IOException("in use");
        Directory.Delete(folder, true);
    }
}

sealed class FakeClock : IClock
{
    public long Now;
    public long Milliseconds { get { return Now; } }
}

// Mappings in process memory; a name listed in Taken exists already for the
// first TakenFor attempts.
sealed class FakeSharedMemory : ISharedMemory
{
    public int TakenFor;
    public int Attempts;
    public Exception Fails;
    public MemoryMappedFileSecurity Security;
    public UnmanagedMemoryAccessor Last;
    public MappedView CreateNew(string name, int bytes, MemoryMappedFileSecurity security)
    {
        ++Attempts;
        Security = security;
        if (Fails != null)
            throw Fails;
        if (Attempts <= TakenFor)
            return null;
        var buffer = new HGlobalBuffer(bytes);
        Last = new UnmanagedMemoryAccessor(buffer, 0, bytes, FileAccess.ReadWrite);
        return new MappedView(Last, buffer);
    }
}

sealed class FakeReading : IReading
{
    public string Text = "T|1\nC|A|45.0\n";
    public bool Disposed;
    public string Read() { return Text; }
    public void Dispose() { Disposed = true; }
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
        public readonly FakeSignatures Signatures = new FakeSignatures();
        public readonly FakeFiles Files = new FakeFiles();
        public readonly FakeFolders Folders;
        public readonly Host Host;
        public readonly string ProgramFiles, MachineWide, Lhm, Self;

        // The stand-in library with the library it references, an unrelated
        // library and a text file; in a machine-wide folder unless perUser.
        public InstallRig(bool perUser = false)
        {
            ProgramFiles = TempDir("pf");
            MachineWide = TempDir("pf86");
            Lhm = perUser ? TempDir("user-lhm") : Path.Combine(MachineWide, "LibreHardwareMonitor");
            Directory.CreateDirectory(Lhm);
            foreach (string dll in new[] { "LibreHardwareMonitorLib.dll", "StandinDep.dll" })
                File.Copy(Path.Combine(library, dll), Path.Combine(Lhm, dll));
            File.WriteAllText(Path.Combine(Lhm, "Unrelated.dll"), "not referenced");
            File.WriteAllText(Path.Combine(Lhm, "readme.txt"), "not copied");
            Self = Path.Combine(TempDir("self"), "whatever.exe");
            File.WriteAllText(Self, "program");
            Folders = new FakeFolders
            {
                ProgramFiles = ProgramFiles,
                Self = Self,
                MachineWide = new[] { ProgramFiles, MachineWide },
            };
            Host = new Host
            {
                ServiceTool = Tool,
                EventLog = new FakeLog(),
                ServiceStatus = Status,
                Folders = Folders,
                Pauses = Pause,
                Signatures = Signatures,
                Files = Files,
            };
        }

        public string Folder { get { return Path.Combine(Path.Combine(ProgramFiles, "Quorvane"), "Sensors"); } }
        public string Installed(string file) { return Path.Combine(Folder, file); }
        public bool SameAsStandin(string file)
        {
            return File.Exists(Installed(file)) &&
                   File.ReadAllBytes(Installed(file)).SequenceEqual(File.ReadAllBytes(Path.Combine(library, file)));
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
        string folder = rig.Folder;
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
            "failureflag QuorvaneSensors 1",
            "start QuorvaneSensors",
        };
        Equal(string.Join("\n", expected), string.Join("\n", rig.Tool.Lines), "sc.exe lines");
        Equal("1500,250,250,250", string.Join(",", rig.Pause.Pauses), "pauses: the former service, the stop poll");
        Check(!Directory.Exists(former), "the former folder removed");
        Check(rig.SameAsStandin("LibreHardwareMonitorLib.dll"), "library copied");
        Check(rig.SameAsStandin("StandinDep.dll"), "its dependency copied");
        Check(!File.Exists(rig.Installed("Unrelated.dll")), "a library it does not reference is not copied");
        Check(!File.Exists(rig.Installed("readme.txt")), "only libraries copied");
        Equal("program", File.ReadAllText(exe), "the program copied");
        Equal(0, rig.Signatures.Asked.Count, "a machine-wide library needs no signature");
        Check(!Directory.Exists(folder + ".new"), "no staging folder left");

        // Over an existing installation: removed first, copied again.
        File.WriteAllText(rig.Installed("LibreHardwareMonitorLib.dll"), "old copy");
        rig.Tool.Lines.Clear();
        Equal(0, Installer.Install(rig.Lhm, rig.Host), "second install");
        Equal("stop BrisalundeSensors", rig.Tool.Lines[0], "removal first");
        Check(rig.SameAsStandin("LibreHardwareMonitorLib.dll"), "copied again");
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

    static string Sha(string text) { return Installer.Sha256Hex(Encoding.UTF8.GetBytes(text)); }

    static void ProgramChecksum()
    {
        Equal("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Sha("abc"), "SHA-256 of abc");

        // The shell's copy was swapped before the elevated program read it.
        var rig = new InstallRig();
        File.WriteAllText(rig.Self, "evil");
        try
        {
            Program.Run(new[] { "--install", rig.Lhm, "--sha256", Sha("program") }, new StringWriter(),
                        new StringWriter(), rig.Host, null);
            Check(false, "no exception");
        }
        catch (InstallException)
        {
        }
        Equal(0, rig.Tool.Lines.Count, "the current service untouched");
        Check(!File.Exists(rig.Installed("QuorvaneSensors.exe")), "nothing installed");

        // Swapped after the check: what was checked is what is installed.
        rig = new InstallRig();
        string evil = Path.Combine(Path.GetDirectoryName(rig.Self), "evil.exe");
        File.WriteAllText(evil, "evil");
        rig.Folders.SwapTo = evil;
        Equal(0, Program.Run(new[] { "--install", rig.Lhm, "--sha256", Sha("program").ToUpperInvariant() },
                             new StringWriter(), new StringWriter(), rig.Host, null), "install");
        Equal("program", File.ReadAllText(rig.Installed("QuorvaneSensors.exe")), "the checked bytes installed");
    }

    static void PerUserLibrary()
    {
        // Unsigned in a folder of the user's: nothing copied, nothing removed.
        var rig = new InstallRig(perUser: true);
        rig.Signatures.Signed = false;
        Equal(Installer.ExitUntrustedLibrary, Installer.Install(rig.Lhm, rig.Host), "refused");
        Equal(0, rig.Tool.Lines.Count, "the current service untouched");
        Check(!File.Exists(rig.Installed("LibreHardwareMonitorLib.dll")), "the library not copied");
        Check(!Directory.Exists(rig.Folder + ".new"), "the staged copies deleted");
        Check(rig.Signatures.Asked.Count > 0 && rig.Signatures.Asked.All(f => f.StartsWith(rig.Folder + ".new")),
              "signatures checked on the copies out of the user's reach: " + string.Join(",", rig.Signatures.Asked));

        // Signed: installed, each copied library checked.
        rig = new InstallRig(perUser: true);
        rig.Signatures.Signed = true;
        Equal(0, Installer.Install(rig.Lhm, rig.Host), "signed");
        Equal("LibreHardwareMonitorLib.dll,StandinDep.dll",
              string.Join(",", rig.Signatures.Asked.Select(Path.GetFileName)), "both checked");
        Check(rig.SameAsStandin("LibreHardwareMonitorLib.dll") && rig.SameAsStandin("StandinDep.dll"), "copied");
        Check(!File.Exists(rig.Installed("Unrelated.dll")), "nothing else");

        var host = new InstallRig().Host;
        Check(Installer.IsMachineWide(Path.Combine(host.Folders.MachineWide[1], "x"), host), "inside");
        Check(!Installer.IsMachineWide(host.Folders.MachineWide[1] + "-evil", host), "a sibling's name is no parent");
        Check(!Installer.IsMachineWide(Path.Combine(host.Folders.MachineWide[1], "..", "y"), host), "no way out by ..");
    }

    static void LockedFormerFolder()
    {
        // Freed after a few tries: deleted, the rest goes on.
        var rig = new InstallRig();
        string former = Path.Combine(rig.ProgramFiles, "Brisalunde");
        Directory.CreateDirectory(former);
        rig.Files.LockedFor = 3;
        Equal(0, Installer.Install(rig.Lhm, rig.Host), "install");
        Check(!Directory.Exists(former), "deleted once free");
        Check(rig.Tool.Lines.Contains("start QuorvaneSensors"), "installed");

        // Never freed: left behind, the current service removed anyway.
        rig = new InstallRig();
        Directory.CreateDirectory(former = Path.Combine(rig.ProgramFiles, "Brisalunde"));
        rig.Files.LockedFor = 1000;
        Equal(0, Installer.Uninstall(rig.Host), "uninstall");
        Check(Directory.Exists(former), "left behind");
        Check(rig.Tool.Lines.Contains("stop QuorvaneSensors") && rig.Tool.Lines.Last() == "delete QuorvaneSensors",
              "the current service removed: " + string.Join(";", rig.Tool.Lines));
        Equal(21, rig.Files.Tries, "tried as the copies are");
    }

    static void FailingOpenIsClosedAndBacksOff()
    {
        // The stand-in's Open throws without its scenario file.
        string log = Scenario(Machine);
        Environment.SetEnvironmentVariable("QV_LHM_SCENARIO", Path.Combine(TempDir("none"), "missing.txt"));
        try
        {
            new SensorReader(library).Dispose();
            Check(false, "no exception");
        }
        catch (Exception)
        {
        }
        string calls = File.ReadAllText(log);
        Check(calls.StartsWith("open ") && calls.EndsWith("close\n"), "closed after the failed open: " + calls);

        var clock = new FakeClock();
        var made = new List<long>();
        int failFor = 7;
        var reading = new FakeReading();
        var slot = new ReaderSlot(() =>
        {
            made.Add(clock.Now);
            if (made.Count <= failFor)
                throw new IOException("driver missing");
            return reading;
        }, clock);
        for (clock.Now = 0; clock.Now <= 150000; clock.Now += 1000)
        {
            try
            {
                Equal(reading.Text, slot.Read(), "the reading once made");
            }
            catch (IOException)
            {
            }
        }
        Equal("0,2000,6000,14000,30000,60000,90000,120000", string.Join(",", made), "tries: doubling up to 30 s");
        slot.Dispose();
        Check(reading.Disposed, "disposed with the slot");
    }

    static void CheckAccessList(MemoryMappedFileSecurity security)
    {
        var rules = security.GetAccessRules(true, false, typeof(SecurityIdentifier))
                        .Cast<AccessRule<MemoryMappedFileRights>>()
                        .ToDictionary(r => r.IdentityReference.Value, r => r);
        Equal(2, rules.Count, "two entries");
        var system = rules["S-1-5-18"];
        Equal(MemoryMappedFileRights.FullControl, system.Rights, "LocalSystem");
        var users = rules["S-1-5-11"];
        Equal(MemoryMappedFileRights.Read | MemoryMappedFileRights.ReadPermissions, users.Rights,
              "authenticated users read it and its owner");
        Check(system.AccessControlType == AccessControlType.Allow && users.AccessControlType == AccessControlType.Allow,
              "allowed");
    }

    static void WriterMapping()
    {
        // Taken twice: warned once, never adopted, made when new.
        var memory = new FakeSharedMemory { TakenFor = 1 };
        var log = new FakeLog();
        var host = new Host { SharedMemory = memory, EventLog = log, Clock = new FakeClock() };
        var reading = new FakeReading();
        int code = -1;
        using (var stop = new ManualResetEvent(false))
        {
            var thread = new Thread(() => code = WriterLoop.Run(host, "Global\\QuorvaneTemps", () => reading, stop));
            thread.Start();
            Check(SpinUntil(() => memory.Last != null && memory.Last.ReadUInt32(0) >= 2, 20000), "written");
            Equal(reading.Text, TextOf(memory.Last), "the reading");
            stop.Set();
            thread.Join();
        }
        Equal(0, code, "stopped");
        Equal(2, memory.Attempts, "made on the second try");
        Equal(1, log.Warnings.Count(w => w.Contains("exists already")), "warned once");
        Check(reading.Disposed, "the reader disposed at the end");
        CheckAccessList(memory.Security);

        // An error outside a round ends the writer with the service's error code.
        memory = new FakeSharedMemory { Fails = new UnauthorizedAccessException("no") };
        log = new FakeLog();
        host = new Host { SharedMemory = memory, EventLog = log, Clock = new FakeClock() };
        using (var stop = new ManualResetEvent(false))
            Equal(WriterLoop.ExitWriterFailed, WriterLoop.Run(host, "x", () => reading, stop), "failed");
        Equal(1, log.Errors.Count, "logged");

        // The service stops itself with that code.
        var service = new SensorsService(library, host);
        int stoppedWith = 0;
        service.WriterFailed = c => stoppedWith = c;
        service.Loop();
        Equal(WriterLoop.ExitWriterFailed, stoppedWith, "the service's stop code");
    }

    static bool SpinUntil(Func<bool> done, int ms)
    {
        var watch = Stopwatch.StartNew();
        while (!done())
        {
            if (watch.ElapsedMilliseconds > ms)
                return false;
            Thread.Sleep(10);
        }
        return true;
    }

    // The system's mappings under mono: a name made twice is refused, and the
    // loop with a name someone else made writes nothing.
    static void SystemMapping()
    {
        string name = "Global\\QuorvaneTemps-test-" + Guid.NewGuid().ToString("N");
        var system = Host.System().SharedMemory;
        var log = new FakeLog();
        var host = new Host { SharedMemory = system, EventLog = log, Clock = new FakeClock() };
        var reading = new FakeReading { Text = "T|9\nC|Mono|50.0\n" };
        using (var stop = new ManualResetEvent(false))
        {
            var first = new Thread(() => WriterLoop.Run(host, name, () => reading, stop));
            first.Start();
            MemoryMappedFile opened = null;
            Check(SpinUntil(() =>
            {
                try
                {
                    opened = opened ?? MemoryMappedFile.OpenExisting(name);
                    using (var view = opened.CreateViewAccessor(0, TempsWriter.MappingBytes))
                        return view.ReadUInt32(0) >= 2;
                }
                catch (IOException)
                {
                    return false;
                }
            }, 20000), "the loop made and wrote the mapping");
            using (opened)
            using (var view = opened.CreateViewAccessor(0, TempsWriter.MappingBytes))
                Equal(reading.Text, TextOf(view), "its text");

            Equal(null, system.CreateNew(name, TempsWriter.MappingBytes, WriterLoop.AccessList()), "taken");
            var other = new FakeReading { Text = "T|1\nC|Other|40.0\n" };
            var second = new Thread(() => WriterLoop.Run(host, name, () => other, stop));
            second.Start();
            Check(SpinUntil(() => { lock (log.Warnings) return log.Warnings.Any(w => w.Contains(name)); }, 20000),
                  "the second writer waits for the name");
            using (var again = MemoryMappedFile.OpenExisting(name))
            using (var view = again.CreateViewAccessor(0, TempsWriter.MappingBytes))
                Equal(reading.Text, TextOf(view), "still the first writer's text");
            stop.Set();
            first.Join();
            second.Join();
        }
    }

    static void ServiceFolders()
    {
        var rig = new InstallRig();
        Equal(Path.GetDirectoryName(rig.Self), Program.ServiceFolder(rig.Host), "its own folder");
        Equal(Path.Combine(library, "StandinDep.dll"), SensorReader.ResolvePath(library, "StandinDep"), "beside it");
        foreach (string name in new[] { "../lhm/StandinDep", "..", "", "a\\b", "/etc/x", "C:x" })
            Equal(null, SensorReader.ResolvePath(library, name), "refused: " + name);
        Equal(null, SensorReader.ResolvePath(library, "Missing"), "missing");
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
        Run("the program's checksum", ProgramChecksum);
        Run("a library in a per-user folder", PerUserLibrary);
        Run("a locked former folder", LockedFormerFolder);
        Run("a failing open is closed and backs off", FailingOpenIsClosedAndBacksOff);
        Run("the writer's mapping", WriterMapping);
        Run("the system's mappings", SystemMapping);
        Run("the service's folders", ServiceFolders);
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
