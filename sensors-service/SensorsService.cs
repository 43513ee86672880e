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

    // One reading of the sensors; disposed when the writer ends.
    public interface IReading : IDisposable
    {
        string Read();
    }

    // The reader, made on first use. A library that fails to open (its
    // driver missing, say) is tried again 2 s later, then after twice as long
    // each time up to 30 s; meanwhile reading fails with the same error.
    public sealed class ReaderSlot : IDisposable
    {
        public const int FirstRetryMs = 2000;
        public const int LastRetryMs = 30000;
        readonly Func<IReading> make;
        readonly IClock clock;
        IReading reader;
        Exception failure;
        long retryAt;
        int delay = FirstRetryMs;

        public ReaderSlot(Func<IReading> make, IClock clock)
        {
            this.make = make;
            this.clock = clock;
        }

        public string Read()
        {
            if (reader == null)
            {
                if (failure != null && clock.Milliseconds < retryAt)
                    throw failure;
                try
                {
                    reader = make();
                    failure = null;
                    delay = FirstRetryMs;
                }
                catch (Exception e)
                {
                    failure = e;
                    retryAt = clock.Milliseconds + delay;
                    delay = Math.Min(delay * 2, LastRetryMs);
                    throw;
                }
            }
            return reader.Read();
        }

        public void Dispose()
        {
            if (reader != null)
                reader.Dispose();
            reader = null;
        }
    }

    // The writer thread's work: the mapping, made only when its name is new,
    // and a round every two seconds until stop is set.
    public static class WriterLoop
    {
        public const int RoundMs = 2000;
        public const int CreateRetryMs = 2000;
        // ERROR_EXCEPTION_IN_SERVICE: the code the service stops with when the
        // writer ends on an error, so that the service's recovery runs.
        public const int ExitWriterFailed = 1064;

        // Full access for LocalSystem; authenticated users may read the
        // contents and the access list with its owner (which the shell checks).
        public static MemoryMappedFileSecurity AccessList()
        {
            var security = new MemoryMappedFileSecurity();
            security.AddAccessRule(new AccessRule<MemoryMappedFileRights>(
                new SecurityIdentifier(WellKnownSidType.LocalSystemSid, null), MemoryMappedFileRights.FullControl,
                AccessControlType.Allow));
            security.AddAccessRule(new AccessRule<MemoryMappedFileRights>(
                new SecurityIdentifier(WellKnownSidType.AuthenticatedUserSid, null),
                MemoryMappedFileRights.Read | MemoryMappedFileRights.ReadPermissions, AccessControlType.Allow));
            return security;
        }

        // Returns 0 when stopped, else the code the service stops with.
        public static int Run(Host host, string name, Func<IReading> makeReader, WaitHandle stop)
        {
            ReaderSlot slot = null;
            try
            {
                MappedView mapping;
                bool warned = false;
                // A mapping of that name that someone else made is never
                // adopted: whoever made it chose its access list.
                while ((mapping = host.SharedMemory.CreateNew(name, TempsWriter.MappingBytes, AccessList())) == null)
                {
                    if (!warned)
                        host.EventLog.Warning("sensors: " + name + " exists already; trying again every 2 s");
                    warned = true;
                    if (stop.WaitOne(CreateRetryMs))
                        return 0;
                }
                using (mapping)
                {
                    var writer = new TempsWriter(mapping.View, host.EventLog);
                    slot = new ReaderSlot(makeReader, host.Clock);
                    do
                    {
                        writer.Round(slot.Read);
                    } while (!stop.WaitOne(RoundMs));
                }
                return 0;
            }
            catch (Exception e)
            {
                host.EventLog.Error("sensors: writer ended: " + e);
                return ExitWriterFailed;
            }
            finally
            {
                if (slot != null)
                    slot.Dispose();
            }
        }
    }

    public sealed class SensorsService : ServiceBase
    {
        public const string MappingName = "Global\\QuorvaneTemps";
        readonly string folder;
        readonly Host host;
        readonly ManualResetEvent stop = new ManualResetEvent(false);
        Thread thread;

        // Called on the writer thread when the writer ended on an error; the
        // default stops the service with that code, so that Windows runs the
        // recovery registered for it instead of leaving a service that reports
        // running and writes nothing.
        public Action<int> WriterFailed;

        public SensorsService(string folder, Host host)
        {
            this.folder = folder;
            this.host = host;
            ServiceName = Installer.ServiceName;
            CanStop = true;
            CanShutdown = true;
            WriterFailed = StopWithError;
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
            // Stop may come from the writer thread itself.
            if (thread != null && thread != Thread.CurrentThread)
                thread.Join(5000);
        }

        void StopWithError(int code)
        {
            ExitCode = code;
            Stop();
        }

        // The writer thread.
        public void Loop()
        {
            int code = WriterLoop.Run(host, MappingName, () => new SensorReader(folder), stop);
            if (code != 0 && !stop.WaitOne(0))
                WriterFailed(code);
        }
    }
}
