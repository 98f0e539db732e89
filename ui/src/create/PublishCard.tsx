import type { MouseEvent, RefObject } from 'react';
import { LogBox } from '../frame/LogBox';
import { RunnerStatus } from '../frame/RunnerStatus';
import { breakableName, breakableValues } from '../frame/breakableName';
import { translate } from '../i18n';
import type { InterruptedPublish } from '../tasks/progressRouter';
import type { RunnerState } from '../tasks/taskRunner';

export interface PublishCardProps {
  runner: RunnerState;
  logRef: RefObject<HTMLDivElement | null>;
  enabled: boolean;
  interrupted: InterruptedPublish | null;
  /** The share link of the gallery the last publish made. */
  shareLink: string | null;
  copied: boolean;
  onPublish: () => void;
  onCopy: () => void;
  onOpenUrl: (address: string) => void;
}

export function PublishCard(props: PublishCardProps) {
  const { runner, interrupted, shareLink } = props;
  const link = (address: string) => (
    <a
      className="link"
      href={address}
      onClick={(event: MouseEvent) => {
        event.preventDefault();
        props.onOpenUrl(address);
      }}
    >
      {breakableName(address)}
    </a>
  );
  return (
    <section className="card">
      <button type="button" className="primary" disabled={!props.enabled} onClick={props.onPublish}>
        {translate(runner.state === 'running' ? 'publish.running' : 'publish.run')}
      </button>
      <RunnerStatus runner={runner} showEmptyRun={false} />
      {interrupted && (
        <div className="warning" role="alert">
          <strong>{translate('publish.interruptedTitle')}</strong>
          <p>
            {breakableValues(
              translate('publish.interruptedBody', {
                name: interrupted.name,
                uploaded: interrupted.uploaded,
                total: interrupted.total,
              }),
            )}
          </p>
          <p className="path">
            {translate('publish.resultLabel')} {link(interrupted.url)}
          </p>
          <p>{translate('publish.interruptedAction')}</p>
        </div>
      )}
      <LogBox lines={runner.log} boxRef={props.logRef} />
      {shareLink !== null && (
        <div className="row gallery-result">
          <p className="path">
            {translate('publish.resultLabel')} {link(shareLink)}
          </p>
          <button type="button" onClick={props.onCopy}>
            {translate(props.copied ? 'publish.copied' : 'publish.copy')}
          </button>
        </div>
      )}
    </section>
  );
}
