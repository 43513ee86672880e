// Installing and removing the Windows service "QuorvaneSensors".
using System;
using System.IO;

namespace QuorvaneSensors
{
    public sealed class InstallException : Exception
    {
        public InstallException(string message) : base(message) { }
    }

    public static class Installer
    {
        public const string ServiceName = "QuorvaneSensors";
        public const string FormerServiceName = "BrisalundeSensors";
        public const string Description =
            "Temperaturas por núcleo para la barra de menús de Quorvane (LibreHardwareMonitorLib).";
        const int ErrorServiceMarkedForDelete = 1072;
        const int Retries = 20;
        const int RetryPauseMs = 500;

        public static string InstallFolder(Host host)
        {
            return Path.Combine(Path.Combine(host.Folders.ProgramFiles, "Quorvane"), "Sensors");
        }

        // One argument for sc.exe: in quotation marks, inner ones escaped.
        public static string QuoteArgument(string text)
        {
            return "\"" + text.Replace("\"", "\\\"") + "\"";
        }

        public static int Install(string libraryFolder, Host host)
        {
            if (!File.Exists(Path.Combine(libraryFolder, "LibreHardwareMonitorLib.dll")))
                throw new InstallException("LibreHardwareMonitorLib.dll not found in " + libraryFolder);
            Uninstall(host);

            string folder = InstallFolder(host);
            Directory.CreateDirectory(folder);
            foreach (string dll in Directory.GetFiles(libraryFolder, "*.dll"))
                CopyRetrying(dll, Path.Combine(folder, Path.GetFileName(dll)), host);
            string exe = Path.Combine(folder, "QuorvaneSensors.exe");
            CopyRetrying(host.Folders.Self, exe, host);

            string command = "\"" + exe + "\" --service \"" + folder + "\"";
            string create = "create " + ServiceName + " binPath= " + QuoteArgument(command) +
                            " start= auto DisplayName= \"Quorvane Sensors\"";
            int code = host.ServiceTool.Run(create);
            // The service just removed may still be on its way out.
            for (int i = 0; code == ErrorServiceMarkedForDelete && i < Retries; ++i)
            {
                host.Pauses.Pause(RetryPauseMs);
                code = host.ServiceTool.Run(create);
            }
            if (code != 0)
                return code;
            host.ServiceTool.Run("description " + ServiceName + " \"" + Description + "\"");
            host.ServiceTool.Run("failure " + ServiceName + " reset= 86400 actions= restart/5000/restart/30000//");
            return host.ServiceTool.Run("start " + ServiceName) != 0 ? 3 : 0;
        }

        public static int Uninstall(Host host)
        {
            host.ServiceTool.Run("stop " + FormerServiceName);
            host.ServiceTool.Run("delete " + FormerServiceName);
            host.Pauses.Pause(1500);
            string former = Path.Combine(host.Folders.ProgramFiles, "Brisalunde");
            if (Directory.Exists(former))
                Directory.Delete(former, true);

            host.ServiceTool.Run("stop " + ServiceName);
            for (int i = 0; i < 20 && !host.ServiceStatus.StoppedOrMissing(ServiceName); ++i)
                host.Pauses.Pause(250);
            host.ServiceTool.Run("delete " + ServiceName);
            return 0;
        }

        // A stopping service may still hold its files for a moment.
        static void CopyRetrying(string from, string to, Host host)
        {
            for (int i = 0; ; ++i)
            {
                try
                {
                    File.Copy(from, to, true);
                    return;
                }
                catch (IOException)
                {
                    if (i >= Retries)
                        throw;
                }
                catch (UnauthorizedAccessException)
                {
                    if (i >= Retries)
                        throw;
                }
                host.Pauses.Pause(RetryPauseMs);
            }
        }
    }
}
