// QuorvaneSensors: a small service that reads every CPU core's temperature
// through LibreHardwareMonitor's library (which needs administrator rights)
// and publishes the readings in shared memory for the unprivileged shell.
using System;
using System.IO;
using System.ServiceProcess;
using System.Threading;

namespace QuorvaneSensors
{
    public static class Program
    {
        public const string Usage =
            "usage: --install <LibreHardwareMonitor folder> | --uninstall | --service <folder> | --console <folder>";

        public static int Main(string[] args)
        {
            try
            {
                return Run(args, Console.Out, Console.Error, Host.System(), null);
            }
            catch (Exception e)
            {
                Console.Error.WriteLine(e.Message);
                return 1;
            }
        }

        // The command line. consoleStop ends --console (which otherwise runs until
        // the process is ended); null waits forever between readings.
        public static int Run(string[] args, TextWriter output, TextWriter error, Host host, WaitHandle consoleStop)
        {
            string mode = args.Length > 0 ? args[0] : "";
            if (mode == "--install" && args.Length == 2)
                return Installer.Install(args[1], host);
            // The shell adds the checksum of the program it wrote.
            if (mode == "--install" && args.Length == 4 && args[2] == "--sha256")
                return Installer.Install(args[1], host, args[3]);
            if (mode == "--uninstall" && args.Length == 1)
                return Installer.Uninstall(host);
            if (mode == "--service" && args.Length == 2)
            {
                ServiceBase.Run(new SensorsService(ServiceFolder(host), host));
                return 0;
            }
            if (mode == "--console" && args.Length == 2)
            {
                using (var reader = new SensorReader(args[1]))
                {
                    do
                    {
                        output.Write(reader.Read());
                        output.Flush();
                    } while (consoleStop == null ? PauseAndGoOn(2000) : !consoleStop.WaitOne(2000));
                }
                return 0;
            }
            error.WriteLine(Usage);
            return 2;
        }

        // The service reads the library only from its own folder, where the
        // installer put it (the folder on its command line is that same one).
        public static string ServiceFolder(Host host)
        {
            return Path.GetDirectoryName(Path.GetFullPath(host.Folders.Self));
        }

        static bool PauseAndGoOn(int ms)
        {
            Thread.Sleep(ms);
            return true;
        }
    }
}
