// What the program asks of the machine, behind small interfaces so that the
// installer and the writer run under test without sc.exe, an event log, a
// service manager or a Program Files folder.
using System;
using System.Diagnostics;
using System.IO;
using System.Reflection;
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
    }

    public interface IPause
    {
        void Pause(int ms);
    }

    public sealed class Host
    {
        public IServiceTool ServiceTool;
        public IEventLog EventLog;
        public IServiceStatus ServiceStatus;
        public IFolders Folders;
        public IPause Pauses;

        public static Host System()
        {
            return new Host
            {
                ServiceTool = new ScExe(),
                EventLog = new ApplicationLog(),
                ServiceStatus = new ControllerStatus(),
                Folders = new SystemFolders(),
                Pauses = new SleepPause(),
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
    }

    sealed class SleepPause : IPause
    {
        public void Pause(int ms) { Thread.Sleep(ms); }
    }
}
