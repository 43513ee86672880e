// Installing and removing the Windows service "QuorvaneSensors".
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Security.Cryptography;
using System.Text;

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
        public const string LibraryFile = "LibreHardwareMonitorLib.dll";
        // The library (or an assembly it references) lies outside the
        // machine-wide folders and carries no valid signature.
        public const int ExitUntrustedLibrary = 4;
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
            return Install(libraryFolder, host, null);
        }

        // sha256: the program's checksum as the shell wrote it (null: not
        // checked). The program is read once, so what is checked is what is
        // copied, whatever happens to its file meanwhile. Nothing touches the
        // current service before the program and the library have passed.
        public static int Install(string libraryFolder, Host host, string sha256)
        {
            if (!File.Exists(Path.Combine(libraryFolder, LibraryFile)))
                throw new InstallException("LibreHardwareMonitorLib.dll not found in " + libraryFolder);
            byte[] self = ReadShared(host.Folders.Self);
            if (sha256 != null && !string.Equals(Sha256Hex(self), sha256, StringComparison.OrdinalIgnoreCase))
                throw new InstallException("the program does not match the checksum it was started with");

            // The library and the assemblies it references go to a folder only
            // administrators can change first; there a library from outside the
            // machine-wide folders must show a valid signature.
            string folder = InstallFolder(host);
            string staging = folder + ".new";
            if (Directory.Exists(staging))
                DeleteFolderRetrying(staging, host);
            Directory.CreateDirectory(staging);
            List<string> files = StageLibrary(libraryFolder, staging);
            if (!IsMachineWide(libraryFolder, host))
                foreach (string file in files)
                    if (!host.Signatures.IsSigned(Path.Combine(staging, file)))
                    {
                        DeleteFolderRetrying(staging, host);
                        return ExitUntrustedLibrary;
                    }

            Uninstall(host);
            Directory.CreateDirectory(folder);
            foreach (string file in files)
                CopyRetrying(Path.Combine(staging, file), Path.Combine(folder, file), host);
            DeleteFolderRetrying(staging, host);
            string exe = Path.Combine(folder, "QuorvaneSensors.exe");
            Retrying(() => File.WriteAllBytes(exe, self), host);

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
            // The recovery also when the service stops itself with an error code.
            host.ServiceTool.Run("failureflag " + ServiceName + " 1");
            return host.ServiceTool.Run("start " + ServiceName) != 0 ? 3 : 0;
        }

        public static int Uninstall(Host host)
        {
            host.ServiceTool.Run("stop " + FormerServiceName);
            host.ServiceTool.Run("delete " + FormerServiceName);
            host.Pauses.Pause(1500);
            string former = Path.Combine(host.Folders.ProgramFiles, "Brisalunde");
            // A folder still held after the retries stays behind: the current
            // service is removed all the same.
            if (Directory.Exists(former))
                DeleteFolderRetrying(former, host);

            host.ServiceTool.Run("stop " + ServiceName);
            for (int i = 0; i < 20 && !host.ServiceStatus.StoppedOrMissing(ServiceName); ++i)
                host.Pauses.Pause(250);
            host.ServiceTool.Run("delete " + ServiceName);
            return 0;
        }

        // Lower-case hexadecimal, as the shell writes it.
        public static string Sha256Hex(byte[] bytes)
        {
            using (var sha = SHA256.Create())
            {
                var hex = new StringBuilder();
                foreach (byte b in sha.ComputeHash(bytes))
                    hex.Append(b.ToString("x2"));
                return hex.ToString();
            }
        }

        // Whether a folder lies inside one that only administrators can change.
        public static bool IsMachineWide(string folder, Host host)
        {
            string full = WithSeparator(Path.GetFullPath(folder));
            foreach (string root in host.Folders.MachineWide)
                if (!string.IsNullOrEmpty(root) &&
                    full.StartsWith(WithSeparator(Path.GetFullPath(root)), StringComparison.OrdinalIgnoreCase))
                    return true;
            return false;
        }

        static string WithSeparator(string path)
        {
            return path.TrimEnd(Path.DirectorySeparatorChar, Path.AltDirectorySeparatorChar) +
                   Path.DirectorySeparatorChar;
        }

        static byte[] ReadShared(string path)
        {
            using (var file = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.Read))
            {
                var bytes = new byte[file.Length];
                int done = 0, n;
                while (done < bytes.Length && (n = file.Read(bytes, done, bytes.Length - done)) > 0)
                    done += n;
                if (done != bytes.Length)
                    throw new IOException("short read of " + path);
                return bytes;
            }
        }

        // The library's file and those of the assemblies it references (from
        // its metadata, and theirs in turn) that lie beside it, written into
        // staging from the bytes whose metadata was read. Returns the file names.
        public static List<string> StageLibrary(string libraryFolder, string staging)
        {
            var files = new List<string>();
            var seen = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
            var pending = new Queue<string>();
            pending.Enqueue(Path.GetFileNameWithoutExtension(LibraryFile));
            AppDomain domain = AppDomain.CreateDomain("QuorvaneSensors metadata");
            try
            {
                var reader = (MetadataReader)domain.CreateInstanceAndUnwrap(
                    typeof(MetadataReader).Assembly.FullName, typeof(MetadataReader).FullName);
                while (pending.Count > 0)
                {
                    string name = pending.Dequeue();
                    if (!IsPlainName(name) || !seen.Add(name))
                        continue;
                    string file = name + ".dll";
                    string path = Path.Combine(libraryFolder, file);
                    if (!File.Exists(path))
                        continue;  // a framework assembly
                    byte[] bytes = File.ReadAllBytes(path);
                    string[] references = reader.References(bytes);
                    if (references == null && files.Count == 0)
                        throw new InstallException(LibraryFile + " in " + libraryFolder + " is no .NET library");
                    File.WriteAllBytes(Path.Combine(staging, file), bytes);
                    files.Add(file);
                    if (references != null)
                        foreach (string reference in references)
                            pending.Enqueue(reference);
                }
            }
            finally
            {
                AppDomain.Unload(domain);
            }
            return files;
        }

        // A name that can only mean a file directly in the folder.
        public static bool IsPlainName(string name)
        {
            return !string.IsNullOrEmpty(name) && name != "." && name != ".." &&
                   name.IndexOfAny(Path.GetInvalidFileNameChars()) < 0 && name.IndexOf('/') < 0 &&
                   name.IndexOf('\\') < 0 && name.IndexOf(':') < 0;
        }

        static bool DeleteFolderRetrying(string folder, Host host)
        {
            try
            {
                Retrying(() => host.Files.DeleteFolder(folder), host);
                return true;
            }
            catch (IOException)
            {
            }
            catch (UnauthorizedAccessException)
            {
            }
            return false;
        }

        // A stopping service may still hold its files for a moment.
        static void CopyRetrying(string from, string to, Host host)
        {
            Retrying(() => File.Copy(from, to, true), host);
        }

        static void Retrying(Action step, Host host)
        {
            for (int i = 0; ; ++i)
            {
                try
                {
                    step();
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

    // Reads an assembly's references without running any of its code, in a
    // domain of its own so that nothing stays loaded in the installer.
    public sealed class MetadataReader : MarshalByRefObject
    {
        // Null when the bytes are no assembly.
        public string[] References(byte[] image)
        {
            try
            {
                var names = new List<string>();
                foreach (AssemblyName name in Assembly.ReflectionOnlyLoad(image).GetReferencedAssemblies())
                    names.Add(name.Name);
                return names.ToArray();
            }
            catch (BadImageFormatException)
            {
                return null;
            }
        }
    }
}
