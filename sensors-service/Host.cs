// What the program asks of the machine, behind small interfaces so that the
// installer and the writer run under test without sc.exe, an event log, a
// service manager or a Program Files folder.
using System;
using System.Diagnostics;
using System.IO;
using System.IO.MemoryMappedFiles;
using System.Reflection;
using System.Runtime.InteropServices;
using System.ServiceProcess;
using System.Threading;

namespace QuorvaneSensors
{
    // The system's service control tool.
    public interface IServiceTool
    {
        // Runs sc.exe with these arguments, waits, returns its exit code.
        int Run(string arguments);
    }

    public interface IEventLog
    {
        void Warning(string text);
        void Error(string text);
    }

    public interface IServiceStatus
    {
        // True when the service is stopped or does not exist.
        bool StoppedOrMissing(string name);
    }

    public interface IFolders
    {
        string ProgramFiles { get; }
        // The running program, copied into the install folder.
        string Self { get; }
        // The folders only administrators can change (Program Files and
        // Program Files (x86)): a library elsewhere must be signed.
        string[] MachineWide { get; }
    }

    public interface IPause
    {
        void Pause(int ms);
    }

    // Whether a file carries a valid Authenticode signature.
    public interface ISignatures
    {
        bool IsSigned(string file);
    }

    public interface IFileSystem
    {
        // Deletes the folder with its contents; throws IOException or
        // UnauthorizedAccessException while something holds a file in it.
        void DeleteFolder(string folder);
    }

    public interface IClock
    {
        long Milliseconds { get; }
    }

    // A mapping the writer made, with its view over every byte.
    public sealed class MappedView : IDisposable
    {
        public readonly UnmanagedMemoryAccessor View;
        readonly IDisposable owner;

        public MappedView(UnmanagedMemoryAccessor view, IDisposable owner)
        {
            View = view;
            this.owner = owner;
        }

        public void Dispose()
        {
            View.Dispose();
            if (owner != null)
                owner.Dispose();
        }
    }

    public interface ISharedMemory
    {
        // Creates the named mapping with this access list; null when a mapping
        // of that name exists already (someone else's: never adopted).
        MappedView CreateNew(string name, int bytes, MemoryMappedFileSecurity security);
    }

    public sealed class Host
    {
        public IServiceTool ServiceTool;
        public IEventLog EventLog;
        public IServiceStatus ServiceStatus;
        public IFolders Folders;
        public IPause Pauses;
        public ISignatures Signatures;
        public IFileSystem Files;
        public IClock Clock;
        public ISharedMemory SharedMemory;

        public static Host System()
        {
            return new Host
            {
                ServiceTool = new ScExe(),
                EventLog = new ApplicationLog(),
                ServiceStatus = new ControllerStatus(),
                Folders = new SystemFolders(),
                Pauses = new SleepPause(),
                Signatures = new Authenticode(),
                Files = new SystemFiles(),
                Clock = new TickClock(),
                SharedMemory = new SystemSharedMemory(),
            };
        }
    }

    sealed class ScExe : IServiceTool
    {
        public int Run(string arguments)
        {
            var info = new ProcessStartInfo("sc.exe", arguments)
            {
                UseShellExecute = false,
                CreateNoWindow = true,
            };
            using (var p = Process.Start(info))
            {
                p.WaitForExit();
                return p.ExitCode;
            }
        }
    }

    sealed class ApplicationLog : IEventLog
    {
        const string Source = "QuorvaneSensors";

        public void Warning(string text) { Write(text, EventLogEntryType.Warning); }
        public void Error(string text) { Write(text, EventLogEntryType.Error); }

        static void Write(string text, EventLogEntryType type)
        {
            try
            {
                if (!System.Diagnostics.EventLog.SourceExists(Source))
                    System.Diagnostics.EventLog.CreateEventSource(Source, "Application");
                System.Diagnostics.EventLog.WriteEntry(Source, text, type);
            }
            catch (Exception)
            {
                // The log is only a report: a failing log never stops the readings.
            }
        }
    }

    sealed class ControllerStatus : IServiceStatus
    {
        public bool StoppedOrMissing(string name)
        {
            // Disposed at once: a controller left open keeps a deleted service
            // marked for deletion, and the next create fails.
            using (var sc = new ServiceController(name))
            {
                try
                {
                    return sc.Status == ServiceControllerStatus.Stopped;
                }
                catch (InvalidOperationException)
                {
                    return true;
                }
            }
        }
    }

    sealed class SystemFolders : IFolders
    {
        public string ProgramFiles
        {
            get { return Environment.GetFolderPath(Environment.SpecialFolder.ProgramFiles); }
        }

        public string Self
        {
            get { return Assembly.GetEntryAssembly().Location; }
        }

        // From the system's own settings, not the environment, which the user
        // who asked for the install controls.
        public string[] MachineWide
        {
            get
            {
                return new[]
                {
                    Environment.GetFolderPath(Environment.SpecialFolder.ProgramFiles),
                    Environment.GetFolderPath(Environment.SpecialFolder.ProgramFilesX86),
                };
            }
        }
    }

    sealed class SleepPause : IPause
    {
        public void Pause(int ms) { Thread.Sleep(ms); }
    }

    sealed class SystemFiles : IFileSystem
    {
        public void DeleteFolder(string folder) { Directory.Delete(folder, true); }
    }

    sealed class TickClock : IClock
    {
        readonly Stopwatch watch = Stopwatch.StartNew();
        public long Milliseconds { get { return watch.ElapsedMilliseconds; } }
    }

    sealed class SystemSharedMemory : ISharedMemory
    {
        public MappedView CreateNew(string name, int bytes, MemoryMappedFileSecurity security)
        {
            MemoryMappedFile mapping;
            try
            {
                mapping = MemoryMappedFile.CreateNew(name, bytes, MemoryMappedFileAccess.ReadWrite,
                                                     MemoryMappedFileOptions.None, security,
                                                     HandleInheritability.None);
            }
            catch (IOException)
            {
                // The name exists already.
                return null;
            }
            try
            {
                return new MappedView(mapping.CreateViewAccessor(0, bytes), mapping);
            }
            catch
            {
                mapping.Dispose();
                throw;
            }
        }
    }

    // WinVerifyTrust with the generic Authenticode policy, no user interface,
    // nothing fetched from the network.
    sealed class Authenticode : ISignatures
    {
        [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
        struct FileInfo
        {
            public int Size;
            public string Path;
            public IntPtr File;
            public IntPtr KnownSubject;
        }

        [StructLayout(LayoutKind.Sequential)]
        struct TrustData
        {
            public int Size;
            public IntPtr PolicyCallbackData;
            public IntPtr SipClientData;
            public int UiChoice;
            public int RevocationChecks;
            public int UnionChoice;
            public IntPtr Info;
            public int StateAction;
            public IntPtr StateData;
            public IntPtr UrlReference;
            public int ProvFlags;
            public int UiContext;
            public IntPtr SignatureSettings;
        }

        const int UiNone = 2, RevokeNone = 0, ChoiceFile = 1, StateVerify = 1, StateClose = 2;
        const int CacheOnlyUrlRetrieval = 0x1000;
        static readonly Guid GenericVerifyV2 = new Guid("00AAC56B-CD44-11d0-8CC2-00C04FC295EE");

        [DllImport("wintrust.dll", CharSet = CharSet.Unicode)]
        static extern int WinVerifyTrust(IntPtr window, [MarshalAs(UnmanagedType.LPStruct)] Guid action,
                                         ref TrustData data);

        public bool IsSigned(string file)
        {
            var info = new FileInfo { Size = Marshal.SizeOf(typeof(FileInfo)), Path = file };
            IntPtr infoPtr = Marshal.AllocHGlobal(info.Size);
            try
            {
                Marshal.StructureToPtr(info, infoPtr, false);
                var data = new TrustData
                {
                    Size = Marshal.SizeOf(typeof(TrustData)),
                    UiChoice = UiNone,
                    RevocationChecks = RevokeNone,
                    UnionChoice = ChoiceFile,
                    Info = infoPtr,
                    StateAction = StateVerify,
                    ProvFlags = CacheOnlyUrlRetrieval,
                };
                int result = WinVerifyTrust(new IntPtr(-1), GenericVerifyV2, ref data);
                data.StateAction = StateClose;
                WinVerifyTrust(new IntPtr(-1), GenericVerifyV2, ref data);
                return result == 0;
            }
            catch (Exception)
            {
                // No trust provider: nothing counts as signed.
                return false;
            }
            finally
            {
                Marshal.DestroyStructure(infoPtr, typeof(FileInfo));
                Marshal.FreeHGlobal(infoPtr);
            }
        }
    }
}
