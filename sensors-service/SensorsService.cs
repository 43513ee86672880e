// The service: a thread that writes one reading every two seconds into the
// shared memory Global\QuorvaneTemps.
using System;
using System.IO;
using System.IO.MemoryMappedFiles;
using System.Security.AccessControl;
using System.Security.Principal;
using System.ServiceProcess;
using System.Text;
using System.Threading;

namespace QuorvaneSensors
{
    // The protocol: sequence (odd while writing, even when stable) at 0, the
    // text's length at 4, the UTF-8 text at 8.
    public sealed class TempsWriter
    {
        public const int MappingBytes = 65536;
        public const int MaxText = MappingBytes - 8;
        readonly UnmanagedMemoryAccessor view;
        readonly IEventLog log;
        string lastError;

        public TempsWriter(UnmanagedMemoryAccessor view, IEventLog log)
        {
            this.view = view;
            this.log = log;
        }

        public void Write(string text)
        {
            byte[] bytes = Encoding.UTF8.GetBytes(text);
            int n = Math.Min(bytes.Length, MaxText);
            uint seq = view.ReadUInt32(0);
            // A writer that died mid-write leaves the sequence odd: start at the
            // next odd value so the write still ends even.
            uint begin = (seq & 1) == 0 ? seq + 1 : seq + 2;
            view.Write(0, begin);
            Thread.MemoryBarrier();
            view.Write(4, (uint)n);
            view.WriteArray(8, bytes, 0, n);
            Thread.MemoryBarrier();
            view.Write(0, begin + 1);
        }

        // One round: the reader's text, or a fresh empty reading when it fails
        // (warned once per run of the same error, not every round).
        public void Round(Func<string> read)
        {
            string text;
            try
            {
                text = read();
                lastError = null;
            }
            catch (Exception e)
            {
                Exception inner = e.InnerException ?? e;
                string message = inner.GetType().Name + ": " + inner.Message;
                if (message != lastError)
                {
                    log.Warning("sensors: reading failed: " + message);
                    lastError = message;
                }
                text = "T|" + DateTime.UtcNow.Ticks + "\n";
            }
            Write(text);
        }
    }

    public sealed class SensorsService : ServiceBase
    {
        public const string MappingName = "Global\\QuorvaneTemps";
        readonly string folder;
        readonly Host host;
        readonly ManualResetEvent stop = new ManualResetEvent(false);
        Thread thread;

        public SensorsService(string folder, Host host)
        {
            this.folder = folder;
            this.host = host;
            ServiceName = Installer.ServiceName;
            CanStop = true;
            CanShutdown = true;
        }

        protected override void OnStart(string[] args)
        {
            stop.Reset();
            thread = new Thread(Loop) { Name = "sensors", IsBackground = true };
            thread.Start();
        }

        protected override void OnStop() { End(); }
        protected override void OnShutdown() { End(); }

        void End()
        {
            stop.Set();
            if (thread != null)
                thread.Join(5000);
        }

        static MemoryMappedFileSecurity AccessList()
        {
            var security = new MemoryMappedFileSecurity();
            security.AddAccessRule(new AccessRule<MemoryMappedFileRights>(
                new SecurityIdentifier(WellKnownSidType.LocalSystemSid, null), MemoryMappedFileRights.FullControl,
                AccessControlType.Allow));
            security.AddAccessRule(new AccessRule<MemoryMappedFileRights>(
                new SecurityIdentifier(WellKnownSidType.AuthenticatedUserSid, null), MemoryMappedFileRights.Read,
                AccessControlType.Allow));
            return security;
        }

        void Loop()
        {
            SensorReader reader = null;
            try
            {
                using (var mapping = MemoryMappedFile.CreateOrOpen(MappingName, TempsWriter.MappingBytes,
                           MemoryMappedFileAccess.ReadWrite, MemoryMappedFileOptions.None, AccessList(),
                           HandleInheritability.None))
                using (var view = mapping.CreateViewAccessor(0, TempsWriter.MappingBytes))
                {
                    var writer = new TempsWriter(view, host.EventLog);
                    do
                    {
                        writer.Round(() =>
                        {
                            if (reader == null)
                                reader = new SensorReader(folder);
                            return reader.Read();
                        });
                    } while (!stop.WaitOne(2000));
                }
            }
            catch (Exception e)
            {
                host.EventLog.Error("sensors: writer ended: " + e);
            }
            finally
            {
                if (reader != null)
                    reader.Dispose();
            }
        }
    }
}
